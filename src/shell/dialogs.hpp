#pragma once

#include <webkit2/webkit2.h>

#include "shell/component.hpp"

// Native dialogs. None runs a main loop of its own, which would dispatch other calls from inside this one.
namespace velmora::shell {

/// "dialog": message {message, title?, kind?}, open {title?, defaultPath?, directory?, multiple?}, save {title?, defaultPath?}.
Component dialog_component(GtkWindow* parent);

/// Shows a page's alert() or confirm(); WebKit keeps the calling script waiting until the user has answered. Answers
/// false for any other kind of script dialog, which is left to WebKit.
bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* request);

}  // namespace velmora::shell
