#include "shell/main_window.hpp"

#include <gdk/gdkx.h>

#include <cstdlib>
#include <string_view>

#include "base/json.hpp"
#include "base/text.hpp"
#include "base/uuid.hpp"
#include "shell/app_scheme.hpp"
#include "shell/automation.hpp"
#include "shell/dialogs.hpp"
#include "shell/downloads.hpp"
#include "shell/file_drop.hpp"
#include "shell/page/scripts.hpp"
#include "shell/pixbuf.hpp"
#include "shell/site_data.hpp"

namespace velmora::shell {
namespace {

std::string origin_of(const Context& context) { return context.dev_url.value_or(std::string(kAssetOrigin)); }

GtkWindow* new_window(const Context& context) {
  const WindowSettings& settings = context.window;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.size.width, settings.size.height);
  GdkGeometry limits{.min_width = settings.minimum_size.width, .min_height = settings.minimum_size.height};
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (context.default_window_icon) gtk_window_set_default_icon(to_pixbuf(*context.default_window_icon).get());
  return window;
}

WebKitWebView* new_web_view(const Context& context, const std::string& data_directory, Bridge& bridge) {
  const std::string storage = data_directory + "/webview";
  const std::string cache = storage + "/cache";
  const ObjectPtr<WebKitWebsiteDataManager> website_data(webkit_website_data_manager_new(
      "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  const ObjectPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(website_data.get()));
  serve_assets(
      web_context.get(), context.assets, context.security_policy,
      [&bridge](std::string_view token) { return bridge.take_fetched_answer(token); }, origin_of(context));

  const gboolean automated = started_for_automation();
  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                                              "is-controlled-by-automation", automated, nullptr)));
  if (automated) allow_automation(view, context.identity);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, context.dev_url.has_value());
  if (renders_in_software()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return view;
}

/// The page's alert(), confirm() and prompt() put the mark before their message; the script sees it, no other frame
/// can.
void mark_page_dialogs(WebKitWebView* view, const std::string& mark) {
  const std::string source = concat(page::kDialogsScript, "(", to_json_text(json::value(mark)), ");");
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

}  // namespace

bool renders_in_software() {
  const char* flag = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return flag != nullptr && (std::string_view(flag) == "1" || std::string_view(flag) == "true");
}

MainWindow::MainWindow(const Context& context, const std::string& data_directory, Bridge& bridge, Outbox& outbox,
                       std::function<void()> on_new_page)
    : window_(new_window(context)),
      view_(new_web_view(context, data_directory, bridge)),
      channel_(view_.get(), origin_of(context), bridge, outbox),
      navigation_(view_.get(), origin_of(context) + context.window.url, context.permissions,
                  context.dev_url.has_value(), std::move(on_new_page)),
      dialog_mark_(concat("velmora-", new_uuid(), ":")) {
  const std::string home = origin_of(context) + context.window.url;
  mark_page_dialogs(view_.get(), dialog_mark_);
  connect_signal(view_.get(), "script-dialog", [this](WebKitWebView*, WebKitScriptDialog* request) -> gboolean {
    show_script_dialog(window_, request, dialog_mark_);
    return TRUE;
  });
  receive_file_drops(view_.get(), [&bridge](FileDrop drop) { bridge.emit(kFileDropEvent, drop_payload(drop)); });
  save_downloads(view_.get(), window_,
                 [&bridge](const DownloadOutcome& outcome) { bridge.emit(kDownloadEvent, to_payload(outcome)); });
  // First, so that the web process starts while the window is being put on the screen.
  webkit_web_view_load_uri(view_.get(), home.c_str());
  // A worker that a preview left in an earlier run would otherwise serve the next project on its port. After the load
  // has started, so that the page does not wait for the storage process; a preview server forgets them again anyway.
  forget_preview_sites([] {});

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void MainWindow::forget_preview_sites(std::function<void()> done) {
  forget_loopback_sites(view_.get(), std::move(done));
}

bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

void MainWindow::show() { gtk_widget_show(GTK_WIDGET(window_)); }

void MainWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void MainWindow::focus() {
  // A click in the tray is no input to this process, and X11 window managers give the focus only for a recent time.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  gtk_window_present_with_time(window_,
                               GDK_IS_X11_WINDOW(surface) ? gdk_x11_get_server_time(surface) : GDK_CURRENT_TIME);
}

}  // namespace velmora::shell
