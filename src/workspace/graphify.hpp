#pragma once

#include <boost/describe/class.hpp>
#include <cstddef>
#include <optional>
#include <string>

#include "runtime/task.hpp"
#include "workspace/graph_file.hpp"

/// The knowledge graph of a project, which the outside tool `graphify` draws into the project's `graphify-out` folder.
/// Nothing is cached, and nothing in that folder is ever written from here.
namespace velmora::workspace {

struct GraphifyRunResult {
  bool success;
  std::string message;
  std::size_t nodes_count;
  std::size_t edges_count;
};
BOOST_DESCRIBE_STRUCT(GraphifyRunResult, (), (success, message, nodes_count, edges_count))

/// Has the tool extract, cluster and export the graph, and counts what it drew.
rt::Task<GraphifyRunResult> run_graphify(std::string folder);

/// Nothing for a folder that was never graphed.
rt::Task<std::optional<GraphifyGraph>> load_graphify_graph(std::string folder);

/// The tool's own page of the graph, exported first when only the graph exists.
rt::Task<std::optional<std::string>> get_graphify_html(std::string folder);

}  // namespace velmora::workspace
