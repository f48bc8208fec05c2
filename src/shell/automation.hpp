#pragma once

#include <webkit2/webkit2.h>

#include "shell/context.hpp"

namespace velmora::shell {

/// Whether the process was started to be driven by WebKitWebDriver: VELMORA_AUTOMATION=1.
bool started_for_automation();

/// Hands `view`, which must have been made "is-controlled-by-automation", to the driver's session.
void allow_automation(WebKitWebView* view, const Identity& identity);

}  // namespace velmora::shell
