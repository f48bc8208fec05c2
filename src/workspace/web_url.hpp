#pragma once

#include <string_view>

namespace velmora::workspace {

/// Throws Error with the reason when the WHATWG URL parser would fail on `url`, which starts with "http:" or "https:",
/// is trimmed and holds no control characters. Only the host and the port can fail for these schemes; whatever is
/// wrong with the credentials, path, query or fragment, the parser escapes.
void check_web_url(std::string_view url);

}  // namespace velmora::workspace
