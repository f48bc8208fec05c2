#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The format of `graph.json`, in which the `graphify` tool leaves a project's knowledge graph.
namespace velmora::workspace {

struct GraphifyNode {
  std::string id;
  std::string label;
  std::optional<std::string> file_type;
  std::optional<std::string> source_file;
  std::optional<std::string> source_location;
  std::optional<std::int64_t> community;
  std::optional<std::string> community_name;
};
BOOST_DESCRIBE_STRUCT(GraphifyNode, (), (id, label, file_type, source_file, source_location, community, community_name))

struct GraphifyEdge {
  std::string source;
  std::string target;
  std::optional<std::string> relation;
  std::optional<std::string> confidence;
  std::optional<double> weight;
};
BOOST_DESCRIBE_STRUCT(GraphifyEdge, (), (source, target, relation, confidence, weight))

struct GraphifyGraph {
  std::vector<GraphifyNode> nodes;
  std::vector<GraphifyEdge> edges;
};
BOOST_DESCRIBE_STRUCT(GraphifyGraph, (), (nodes, edges))

/// Each record is an object, whose unknown keys are ignored, or an array of all its fields in order. The edge list may
/// be left out, or be called `links`. Throws Error, with line and column, for a missing, repeated or mistyped field.
GraphifyGraph decode_graph(std::string_view text);

}  // namespace velmora::workspace
