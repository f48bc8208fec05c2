#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/permissions.hpp"

namespace velmora::shell {

/// Keeps the top frame on the page at `home`, whatever a link, a dropped file, a preview frame or a crash of the web
/// process does, and sends requests for a new window to the desktop's handler. Frames are the security policy's matter.
void confine_navigation(WebKitWebView* view, const std::string& home, const Permissions& permissions);

}  // namespace velmora::shell
