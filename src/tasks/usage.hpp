#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::tasks {

/// What an agent says it has consumed.
struct Usage {
  std::uint64_t tokens = 0;
  /// In US dollars.
  double cost = 0;

  bool operator==(const Usage&) const = default;
};

/// A heuristic for free-form text such as "12,345 tokens used, $0.42".
std::optional<Usage> parse_usage_line(std::string_view line);

}  // namespace velmora::tasks
