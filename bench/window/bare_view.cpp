#include <webkit2/webkit2.h>

#include <string>

#include "base/files.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "shell/assets.hpp"
#include "shell/glib_support.hpp"
#include "shell/main_window.hpp"
#include "window/views.hpp"

namespace velmora::bench {
namespace {

using shell::CharsPtr;
using shell::ObjectPtr;

constexpr std::size_t kChunksPerCall = 48;

// Stands in for the shell's bridge as a window without a back end would: every call is refused. Without it, the
// bundle's first call throws and the page shows its crash screen, which draws and holds far less than the interface.
constexpr const char* kRefusingBridge = R"(
  const refuse = () => Promise.reject("no back end");
  Object.defineProperty(window, "__VELMORA__", { value: Object.freeze({ invoke: refuse, request: refuse, listen: refuse }) });
)";

std::string content_of(const std::string& path) {
  if (path == "/bench.html") return benchmark_page();
  if (path == "/line.html") return one_line_page();
  if (path == "/still.html") return still_page();
  return path == "/bench.js" ? benchmark_script() : read_whole_file(UI_DIST + path);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const shell::BytesPtr content = shell::bytes_owning(content_of(path));
  const ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(content.get()));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(g_bytes_get_size(content.get())),
                                   std::string(shell::mime_type_of(path)).c_str());
}

/// Sends the chunks as Base64, as many to a call and with as many calls in flight as the shell does.
class Flood {
 public:
  explicit Flood(WebKitWebView* view) : view_(view) {}

  void start() {
    send_next();
    send_next();
  }

 private:
  void send_next() {
    if (sent_ > kChunks) return;
    std::string script = "deliver([";
    for (std::size_t n = 0; n < kChunksPerCall && sent_ <= kChunks; ++n, ++sent_) {
      const std::size_t size = sent_ < kChunks ? chunk_.size() : 0;
      script +=
          concat("'", CharsPtr(g_base64_encode(reinterpret_cast<const guchar*>(chunk_.data()), size)).get(), "',");
    }
    script += "])";
    const auto on_done = [](GObject*, GAsyncResult*, gpointer self) { static_cast<Flood*>(self)->send_next(); };
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, on_done, this);
  }

  WebKitWebView* view_;
  std::string chunk_ = binary_chunk();
  std::size_t sent_ = 0;
};

}  // namespace

void run_bare_view(Recorder& recorder, BarePage shown) {
  gtk_init(nullptr, nullptr);
  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web_context, "bare", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(web_context),
                                                              "bare");
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // The window draws as the shell's does, so that both sides of a figure pay for the same drawing.
  if (shell::renders_in_software()) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  Flood flood(view);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (shown == BarePage::kInterface) {
    WebKitUserScript* script = webkit_user_script_new(kRefusingBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // Echoes the call's text back as a new value, as any handler must make its answer: returning the message itself
  // would spare the peer making one.
  const auto echo = [&](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply) -> gboolean {
    const CharsPtr text(jsc_value_to_string(message));
    const json::value command = parse_json(text.get()).at("command");
    recorder.on_call(command.as_string());
    if (command == "flood") flood.start();
    const ObjectPtr<JSCValue> answer(jsc_value_new_string(jsc_value_get_context(message), text.get()));
    webkit_script_message_reply_return_value(reply, answer.get());
    return TRUE;
  };
  shell::connect_signal(content, "script-message-with-reply-received::bare", echo);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  constexpr const char* kAddresses[] = {"bare://main/bench.html", "bare://main/line.html", "bare://main/still.html"};
  webkit_web_view_load_uri(view, kAddresses[static_cast<int>(shown)]);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1150, 760);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  while (true) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace velmora::bench
