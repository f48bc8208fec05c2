#include "shell/application.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <future>
#include <memory>
#include <utility>

#include "base/directories.hpp"
#include "shell/automation.hpp"
#include "shell/dialogs.hpp"
#include "shell/file_drop.hpp"
#include "shell/main_window.hpp"
#include "shell/opener.hpp"
#include "shell/process_exit.hpp"
#include "shell/tray.hpp"
#include "shell/updater.hpp"

namespace velmora::shell {
namespace {

void initialize_gtk(const Identity& identity) {
  g_set_prgname(identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    fail_fatally("error while running the application: failed to initialize GTK: cannot open the display");
  }
  // GTK adopts the user's locale, but the numbers this process reads and writes keep their decimal point.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

Application::Application() : outbox_([this] { post_to_ui_thread([this] { window_->channel().deliver(); }); }) {}

Application::~Application() = default;

void Application::run(Context context, Hooks hooks) {
  context_ = std::move(context);
  hooks_ = std::move(hooks);
  ui_thread_ = std::this_thread::get_id();
  initialize_gtk(context_.identity);
  session_bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  follow_color_scheme();
  open_window();
  try {
    hooks_.setup(*this);
  } catch (const Error& error) {
    fail_fatally("Failed to setup app: " + error.text());
  }
  exit_on_signal<SIGHUP>();
  exit_on_signal<SIGINT>();
  exit_on_signal<SIGTERM>();
  while (!window_destroyed_) g_main_context_iteration(nullptr, TRUE);
  // The panel in which "quit" was chosen is still waiting for its reply.
  if (session_bus_) g_dbus_connection_flush_sync(session_bus_.get(), nullptr, nullptr);
  end_process(exit_code_);
}

void Application::follow_color_scheme() {
  if (!session_bus_) return;
  color_scheme_ = std::make_unique<ColorSchemeWatcher>(session_bus_.get(), [](bool prefers_dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", gboolean{prefers_dark}, nullptr);
  });
}

void Application::open_window() {
  // WebKit would create the directory open to everyone. When it cannot be made, the page only loses its storage.
  const std::string data_directory = app_data_directory(context_.identity.identifier);
  unless_error([&] { create_private_directories(data_directory); });

  window_ = std::make_unique<MainWindow>(context_, data_directory, bridge_, outbox_, [this] { hooks_.on_new_page(); });
  std::vector<Component> components{opener_component(context_.permissions), dialog_component(window_->native()),
                                    updater_component(context_), app_component(context_.identity),
                                    webview_component(window_->navigation())};
  Permissions permissions = context_.permissions;
  if (started_for_automation()) {
    // The tests' stand-in for a drag from the desktop, which they cannot make.
    components.push_back(
        automation_component([this](FileDrop drop) { bridge_.emit(kFileDropEvent, drop_payload(drop)); }));
    permissions.operations["automation"] = {"drop"};
  }
  bridge_.route_to(hooks_.invoke_handler, std::move(components), std::move(permissions));
  connect_signal(window_->native(), "destroy", [this](GtkWidget*) { shut_down(); });
}

void Application::shut_down() {
  window_destroyed_ = true;
  // First, because the hook may wait for a thread that is waiting for room in the outbox.
  outbox_.close();
  hooks_.on_window_destroyed();
}

/// Agents lead process groups of their own, so neither Ctrl+C nor a logout would reach them without the hook.
template <int Signal>
void Application::exit_on_signal() {
  struct sigaction inherited {};
  sigaction(Signal, nullptr, &inherited);
  if (inherited.sa_handler == SIG_IGN) return;  // as under nohup
  const auto on_signal = [](gpointer self) {
    static_cast<Application*>(self)->exit(128 + Signal);
    return gboolean{G_SOURCE_CONTINUE};
  };
  g_unix_signal_add(Signal, on_signal, this);
}

Window* Application::find_window(std::string_view label) {
  return !window_destroyed_ && label == context_.window.label ? window_.get() : nullptr;
}

void Application::create_tray(TraySettings settings) {
  if (!session_bus_) throw Error("there is no session bus");
  create_tray_icon(session_bus_.get(), context_.identity.identifier, std::move(settings));
}

void Application::exit(int code) {
  if (window_destroyed_) return;
  exit_code_ = code;
  gtk_widget_destroy(GTK_WIDGET(window_->native()));
}

void Application::listen_for_later_starts(const std::string& path) {
  later_starts_ = std::make_unique<LaterStarts>(path, [this] {
    if (Window* window = find_window(context_.window.label)) {
      window->show();
      window->focus();
    }
  });
}

void Application::emit(std::string_view event, const boost::json::value& payload) { bridge_.emit(event, payload); }

void Application::emit_output(std::string_view event, std::string_view id, std::string_view bytes) {
  bridge_.emit_output(event, id, bytes);
}

void Application::open_url(const std::string& url) { open_with_desktop_handler(url); }

void Application::forget_preview_sites() {
  // Waiting would hold up the very thread that has to do the work.
  const bool may_wait = std::this_thread::get_id() != ui_thread_;
  const auto finished = std::make_shared<std::promise<void>>();
  std::future<void> forgotten = finished->get_future();
  post_to_ui_thread([this, finished] {
    if (window_destroyed_) return finished->set_value();
    window_->forget_preview_sites([finished] { finished->set_value(); });
  });
  // WebKit's storage process answers in milliseconds; one that hangs must not take a command with it.
  if (may_wait) forgotten.wait_for(std::chrono::seconds(10));
}

}  // namespace velmora::shell
