#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"

namespace velmora::workspace {

struct GrepMatch {
  /// Relative to the searched folder.
  std::string file;
  /// From 1.
  std::uint64_t line_number = 0;
  /// Trimmed, and cut to 200 characters.
  std::string line_text;
};
BOOST_DESCRIBE_STRUCT(GrepMatch, (), (file, line_number, line_text))

/// The first 200 lines that contain `query`, in walk order, read from the folder's UTF-8 files of at most 2 MiB. Case
/// is ignored unless asked for.
rt::Task<std::vector<GrepMatch>> search_workspace_grep(std::string folder, std::string query,
                                                       std::optional<bool> case_sensitive);

}  // namespace velmora::workspace
