#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"

/// The user interface's view of the project folder `root`. Every path goes through resolve_workspace_path().
namespace velmora::workspace {

struct FileTreeNode {
  std::string name;
  std::string path;
  /// A symbolic link to a directory is not one.
  bool is_dir = false;
  /// Absent for a file, and for a directory on the last level that was asked for.
  std::optional<std::vector<FileTreeNode>> children;
};
BOOST_DESCRIBE_STRUCT(FileTreeNode, (), (name, path, is_dir, children))

/// Lists `depth` levels (from 1 to 10; 10 when absent), unsorted. What cannot be listed is empty.
rt::Task<std::vector<FileTreeNode>> read_dir(std::string path, std::optional<std::string> root,
                                             std::optional<std::uint64_t> depth);

/// Refuses content that is not UTF-8, and a file above 64 MiB.
rt::Task<std::string> read_file(std::string path, std::optional<std::string> root);

/// Replaces the file atomically, keeping its mode. Creates no directory.
rt::Task<> write_file(std::string path, std::string contents, std::optional<std::string> root);

}  // namespace velmora::workspace
