/*
 * Builds GTK message boxes, text prompts and native file choosers that return to the caller at
 * once and hand over the answer later, from their "response" signal. Requests of the page arrive
 * as JSON through dialog_component and are resolved with JSON text, whereas WebKit's script
 * dialogs are answered on the request object itself. All file choosing goes through choose, for
 * the page's open and save as well as for ask_where_to_save. In each response handler the callback
 * comes first and the dialog is released after it, because the callback or the handler still reads
 * the user's choice from its widgets.
 */
#include "shell/dialogs.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // The text is an argument of "%s" and not the format itself, so a message such as "100% done"
  // appears as it stands.
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, message.type, buttons, "%s", message.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.title ? message.title->c_str() : gtk_window_get_title(parent));
  // Escape and the window's close button also emit "response", with a code other than OK, so they
  // count as not confirmed.
  connect_signal(dialog, "response", [on_answer = std::move(on_answer)](GtkWidget* answered, int response) {
    on_answer(response == GTK_RESPONSE_OK);
    // GTK itself holds a toplevel window, so only an explicit destroy ends the dialog.
    gtk_widget_destroy(answered);
  });
  gtk_widget_show(dialog);
}

/// Asks for a line of text, starting with `initial`; answers it, or none when cancelled. Enter in the entry confirms.
void ask_text(GtkWindow* parent, const std::string& question, const std::string& initial,
              std::function<void(const std::optional<std::string>& text)> on_answer) {
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, flags, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
  // Works together with activates-default on the entry: Enter there triggers the default button,
  // which emits "response" with GTK_RESPONSE_OK.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), initial.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_box_pack_end(GTK_BOX(area), entry, FALSE, FALSE, 0);
  connect_signal(dialog, "response", [entry, on_answer = std::move(on_answer)](GtkWidget* answered, int response) {
    std::optional<std::string> text;
    // The entry owns the returned characters, so they are copied into the string before the dialog
    // is destroyed. An empty entry confirmed with OK answers an empty string, which differs from
    // the none of a cancelled dialog.
    if (response == GTK_RESPONSE_OK) text = gtk_entry_get_text(GTK_ENTRY(entry));
    on_answer(text);
    gtk_widget_destroy(answered);
  });
  // The entry was added by hand and starts hidden, hence show_all; show_message has only GTK's own
  // children, which are visible already.
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(entry);
}

// Comparing an empty optional with a literal is simply false, so an absent kind ends as info, and
// so does an unknown one such as "note".
GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  return kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
}

// An existing folder is opened whatever the action is. For saving, the path may name a file that
// does not exist yet, so "/home/ana/new.txt" is split into the folder "/home/ana" and the
// suggested name "new.txt". Otherwise the path is taken as a file to select.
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

// Only the JSON value true counts: an absent key, the number 1 and the string "true" all give
// false.
bool flag(const json::value& args, std::string_view key) {
  const json::value* value = find_member(args, key);
  return value && *value == json::value(true);
}

/// The chosen files in the order the chooser gives them.
json::value chosen_paths(GtkFileChooser* chooser) {
  json::array paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  // Each name is copied into the JSON array, so the list and its strings, which the caller of GTK
  // owns, can be freed right after.
  for (GSList* file = files; file; file = file->next) paths.emplace_back(static_cast<const char*>(file->data));
  g_slist_free_full(files, g_free);
  return paths;
}

/// Shows a native file chooser, which calls `on_response` with the chooser and the user's answer.
void choose(GtkWindow* parent, GtkFileChooserAction action, const std::optional<std::string>& title,
            const std::optional<std::string>& default_path, bool multiple,
            std::function<void(GtkFileChooser*, bool accepted)> on_response) {
  // No window owns a native dialog: this reference keeps it until it is answered.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, nullptr, nullptr);
  // Affects saving only. The download code relies on this question when it allows WebKit to
  // overwrite.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  if (default_path) start_at(GTK_FILE_CHOOSER(dialog), *default_path);
  connect_signal(dialog, "response", [on_response = std::move(on_response)](GtkFileChooser* chooser, int response) {
    on_response(chooser, response == GTK_RESPONSE_ACCEPT);
    // Gives up the reference from the creation, only after the callback has read the file names
    // from the chooser.
    g_object_unref(chooser);
  });
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// GTK can answer null even for an accepted dialog, when the choice has no local path; the caller
// then gets none, as for a cancelled one.
std::optional<std::string> chosen_path(GtkFileChooser* chooser, bool accepted) {
  const CharsPtr path(accepted ? gtk_file_chooser_get_filename(chooser) : nullptr);
  return path ? std::optional<std::string>(path.get()) : std::nullopt;
}

/// With `multiple`, answers a list of paths (null when cancelled); otherwise one path or null.
void choose_path(GtkWindow* parent, GtkFileChooserAction action, const json::value& args,
                 const ipc::Resolver& resolve) {
  // A save chooser names exactly one file and GTK does not support multiple selection there, so
  // the argument is ignored for it.
  const bool multiple = action != GTK_FILE_CHOOSER_ACTION_SAVE && flag(args, "multiple");
  choose(parent, action, wire::optional_text(args, "title"), wire::optional_text(args, "defaultPath"), multiple,
         [resolve, multiple](GtkFileChooser* chooser, bool accepted) {
           if (multiple) {
             // Cancelling is a normal answer and not an error: ok stays true and the text is null.
             // Accepting /a and /b gives ["/a","/b"], and a single choice still gives a list.
             resolve({.ok = true, .text = to_json_text(accepted ? chosen_paths(chooser) : json::value())});
           } else {
             const std::optional<std::string> path = chosen_path(chooser, accepted);
             resolve({.ok = true, .text = to_json_text(path ? json::value(*path) : json::value())});
           }
         });
}

}  // namespace

// The operations keep `parent` as a plain pointer, so the window must outlive their use. Each one
// resolves only when the user has answered, "message" with no word on which way it was closed.
Component dialog_component(GtkWindow* parent) {
  const auto message = [parent](const json::value& args, const ipc::Resolver& resolve) {
    show_message(parent,
                 {.text = wire::required_text(args, "message"),
                  .type = message_type(wire::optional_text(args, "kind")),
                  .title = wire::optional_text(args, "title")},
                 [resolve](bool) { resolve(done()); });
  };
  const auto open = [parent](const json::value& args, const ipc::Resolver& resolve) {
    const auto action = flag(args, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    choose_path(parent, action, args, resolve);
  };
  const auto save = [parent](const json::value& args, const ipc::Resolver& resolve) {
    choose_path(parent, GTK_FILE_CHOOSER_ACTION_SAVE, args, resolve);
  };
  return {.name = "dialog", .operations = {{"message", message}, {"open", open}, {"save", save}}};
}

// Since a default path is always passed on, start_at decides what it means: an existing folder is
// only opened, and any other path also fills in the file name.
void ask_where_to_save(GtkWindow* parent, const std::string& title, const std::string& default_path,
                       PathAnswer on_answer) {
  choose(parent, GTK_FILE_CHOOSER_ACTION_SAVE, title, default_path, false,
         [on_answer = std::move(on_answer)](GtkFileChooser* chooser, bool accepted) {
           on_answer(chosen_path(chooser, accepted));
         });
}

// Sorts out the kind, refuses what lacks the mark, then strips the mark and holds the request
// until the user answers. Each answer stores its result first and closes the request last, because
// closing lets the waiting script go on with whatever is stored.
void show_script_dialog(GtkWindow* parent, WebKitScriptDialog* request, std::string_view mark) {
  const WebKitScriptDialogType kind = webkit_script_dialog_get_dialog_type(request);
  const bool is_question = kind == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  const bool is_prompt = kind == WEBKIT_SCRIPT_DIALOG_PROMPT;
  std::string_view text = webkit_script_dialog_get_message(request);
  // The leave-page kind is absent from this list, so it takes the refusal branch even if its text
  // begins with the mark.
  const bool is_ours = (is_question || is_prompt || kind == WEBKIT_SCRIPT_DIALOG_ALERT) && text.starts_with(mark);
  if (!is_ours) {
    // A question is answered no, a prompt with nothing; leaving a page is never held up. WebKit closes the dialog
    // with that answer once the signal is handled.
    if (is_question || kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
      // One expression gives both answers: false for confirm(), true for leaving the page.
      webkit_script_dialog_confirm_set_confirmed(request, kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
    }
    return;
  }
  text.remove_prefix(mark.size());

  // Taking a reference tells WebKit that the answer comes later; without it the dialog would be
  // closed when the signal handler returns. The pointer is shared because a std::function needs a
  // lambda that can be copied.
  const std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(request), webkit_script_dialog_unref);
  if (is_prompt) {
    // Without a text set, the prompt answers null: the user cancelled.
    ask_text(parent, std::string(text), webkit_script_dialog_prompt_get_default_text(request),
             [held](const std::optional<std::string>& answer) {
               if (answer) webkit_script_dialog_prompt_set_text(held.get(), answer->c_str());
               webkit_script_dialog_close(held.get());
             });
    return;
  }
  const Message message{.text = std::string(text), .type = is_question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO};
  show_message(parent, message, [held, is_question](bool confirmed) {
    // Only a confirm() has a yes or no to store; an alert() is just closed.
    if (is_question) webkit_script_dialog_confirm_set_confirmed(held.get(), confirmed);
    webkit_script_dialog_close(held.get());
  });
}

}  // namespace velmora::shell
