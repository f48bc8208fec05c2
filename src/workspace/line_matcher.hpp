#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::workspace {

/// Finds the lines that contain a text, either exactly or once both are in Unicode lower case. It does not look at each
/// line: it scans the whole buffer for a piece that every match must hold, and compares only the lines that have it.
class LineMatcher {
 public:
  struct Line {
    /// From 1.
    std::size_t number;
    /// Points into the searched text; without its "\n".
    std::string_view text;
  };

  LineMatcher(std::string_view query, bool case_sensitive);

  /// The first `limit` matching lines.
  std::vector<Line> find_lines(std::string_view text, std::size_t limit) const;

 private:
  bool matches(std::string_view line) const;

  bool case_sensitive_;
  std::string needle_;
  /// Occurs, but for ASCII case, in every matching line. In lower case; when empty, every line is compared.
  std::string anchor_;
};

}  // namespace velmora::workspace
