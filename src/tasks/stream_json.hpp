#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tasks/usage.hpp"

namespace velmora::tasks {

struct RenderedLine {
  std::optional<Usage> usage;
  /// For a terminal pane: with colours and CR LF line ends.
  std::optional<std::string> text;
};

/// Turns one record of `claude --output-format stream-json` into a short account of what the agent does. A line that
/// is not JSON, as other providers print them, comes back trimmed and with a line end.
RenderedLine render_stream_json_line(std::string_view line);

}  // namespace velmora::tasks
