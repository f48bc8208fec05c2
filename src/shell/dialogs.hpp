#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/component.hpp"

// Native dialogs. None runs a main loop of its own, which would dispatch other calls from inside this one.
namespace velmora::shell {

/// "dialog": message {message, title?, kind?}, open {title?, defaultPath?, directory?}, save {title?, defaultPath?}.
Component dialog_component(GtkWindow* parent);

/// Shows the application page's alert() or confirm(), whose message begins with `mark`; WebKit keeps the calling script
/// waiting until the user has answered. A dialog of any other frame, such as a preview's, is refused at once: it would
/// look like the application's own and hold the window until dismissed. The page's leaving is always confirmed.
void show_script_dialog(GtkWindow* parent, WebKitScriptDialog* request, std::string_view mark);

}  // namespace velmora::shell
