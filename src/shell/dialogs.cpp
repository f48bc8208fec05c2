#include "shell/dialogs.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "shell/glib_support.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {
namespace {

struct Message {
  std::string text;
  GtkMessageType type = GTK_MESSAGE_INFO;
  /// The parent's when absent.
  std::optional<std::string> title;
};

/// A question offers to confirm or cancel; any other message can only be dismissed.
void show_message(GtkWindow* parent, const Message& message, std::function<void(bool confirmed)> on_answer) {
  const GtkButtonsType buttons = message.type == GTK_MESSAGE_QUESTION ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK;
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, message.type, buttons, "%s", message.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.title ? message.title->c_str() : gtk_window_get_title(parent));
  connect_signal(dialog, "response", [on_answer = std::move(on_answer)](GtkWidget* answered, int response) {
    on_answer(response == GTK_RESPONSE_OK);
    gtk_widget_destroy(answered);
  });
  gtk_widget_show(dialog);
}

GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  return kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
}

void start_at(GtkFileChooser* chooser, const std::string& path) {
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_current_folder(chooser, CharsPtr(g_path_get_dirname(path.c_str())).get());
    gtk_file_chooser_set_current_name(chooser, CharsPtr(g_path_get_basename(path.c_str())).get());
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

void choose_path(GtkWindow* parent, GtkFileChooserAction action, const json::value& args,
                 const ipc::Resolver& resolve) {
  const std::optional<std::string> title = wire::optional_text(args, "title");
  const std::optional<std::string> default_path = wire::optional_text(args, "defaultPath");

  // No window owns a native dialog: this reference keeps it until it is answered.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  if (default_path) start_at(GTK_FILE_CHOOSER(dialog), *default_path);
  connect_signal(dialog, "response", [resolve](GtkFileChooser* chooser, int response) {
    const CharsPtr path(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr);
    resolve({.ok = true, .text = to_json_text(path ? json::value(path.get()) : json::value())});
    g_object_unref(chooser);
  });
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

bool asks_for_directory(const json::value& args) {
  const json::value* directory = find_member(args, "directory");
  return directory && *directory == json::value(true);
}

}  // namespace

Component dialog_component(GtkWindow* parent) {
  const auto message = [parent](const json::value& args, const ipc::Resolver& resolve) {
    show_message(parent,
                 {.text = wire::required_text(args, "message"),
                  .type = message_type(wire::optional_text(args, "kind")),
                  .title = wire::optional_text(args, "title")},
                 [resolve](bool) { resolve(done()); });
  };
  const auto open = [parent](const json::value& args, const ipc::Resolver& resolve) {
    const auto action = asks_for_directory(args) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    choose_path(parent, action, args, resolve);
  };
  const auto save = [parent](const json::value& args, const ipc::Resolver& resolve) {
    choose_path(parent, GTK_FILE_CHOOSER_ACTION_SAVE, args, resolve);
  };
  return {.name = "dialog", .operations = {{"message", message}, {"open", open}, {"save", save}}};
}

void show_script_dialog(GtkWindow* parent, WebKitScriptDialog* request, std::string_view mark) {
  const WebKitScriptDialogType kind = webkit_script_dialog_get_dialog_type(request);
  const bool is_question = kind == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  std::string_view text = webkit_script_dialog_get_message(request);
  const bool is_ours = (is_question || kind == WEBKIT_SCRIPT_DIALOG_ALERT) && text.starts_with(mark);
  if (!is_ours) {
    // A question is answered no, a prompt with nothing; leaving a page is never held up. WebKit closes the dialog
    // with that answer once the signal is handled.
    if (is_question || kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
      webkit_script_dialog_confirm_set_confirmed(request, kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
    }
    return;
  }
  text.remove_prefix(mark.size());

  const std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(request), webkit_script_dialog_unref);
  const Message message{.text = std::string(text), .type = is_question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO};
  show_message(parent, message, [held, is_question](bool confirmed) {
    if (is_question) webkit_script_dialog_confirm_set_confirmed(held.get(), confirmed);
    webkit_script_dialog_close(held.get());
  });
}

}  // namespace velmora::shell
