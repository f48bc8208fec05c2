#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/component.hpp"

// Native dialogs. None runs a main loop of its own, which would dispatch other calls from inside this one.
namespace velmora::shell {

/// "dialog": message {message, title?, kind?}, open {title?, defaultPath?, directory?, multiple?}, save {title?,
/// defaultPath?}.
Component dialog_component(GtkWindow* parent);

/// The chosen path, or none when the dialog was cancelled.
using PathAnswer = std::function<void(const std::optional<std::string>& path)>;

/// Asks where to save a file, starting at `default_path` (a folder, or a file to suggest), and confirms overwriting.
void ask_where_to_save(GtkWindow* parent, const std::string& title, const std::string& default_path,
                       PathAnswer on_answer);

/// Shows the application page's alert(), confirm() or prompt(), whose message begins with `mark`; WebKit keeps the
/// calling script waiting until the user has answered. A dialog of any other frame, such as a preview's, is refused at
/// once: it would look like the application's own and hold the window until dismissed. The page's leaving is always
/// confirmed.
void show_script_dialog(GtkWindow* parent, WebKitScriptDialog* request, std::string_view mark);

}  // namespace velmora::shell
