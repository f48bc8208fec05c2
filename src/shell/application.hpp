#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "ipc/host.hpp"
#include "ipc/invoke.hpp"
#include "shell/bridge.hpp"
#include "shell/color_scheme.hpp"
#include "shell/context.hpp"
#include "shell/glib_support.hpp"
#include "shell/outbox.hpp"
#include "shell/shell_handle.hpp"
#include "shell/single_instance.hpp"

namespace velmora::shell {

class MainWindow;

/// What the shell calls, all on the UI thread.
struct Hooks {
  /// Once, when the window exists and before any call of the page. Throwing Error stops start-up.
  std::function<void(ShellHandle&)> setup = [](ShellHandle&) {};
  ipc::InvokeHandler invoke_handler;
  /// When the window was closed, ShellHandle::exit() was called, or the process was asked to terminate.
  std::function<void()> on_window_destroyed = [] {};
  /// As each page begins in the window, before any of its scripts runs: the first one, and each one that replaces
  /// another, whose calls can no longer be answered.
  std::function<void()> on_new_page = [] {};
};

/// The desktop shell: one window with a web view, the bridge to its page, and the event loop. Make one, on the main
/// thread, which becomes the UI thread.
class Application final : public ShellHandle, public ipc::Host {
 public:
  Application();
  ~Application() override;

  /// Runs the event loop and ends the process with the code that ended the loop. No destructor runs: other threads may
  /// go on using this object, and whatever else the caller holds, to the last.
  [[noreturn]] void run(Context context, Hooks hooks);

  const Context& context() const override { return context_; }
  Window* find_window(std::string_view label) override;
  void create_tray(TraySettings settings) override;
  void exit(int code) override;

  /// From now on a later start of the application that finds the socket at `path` brings the window forward.
  void listen_for_later_starts(const std::string& path);

  void emit(std::string_view event, const boost::json::value& payload) override;
  void emit_output(std::string_view event, std::string_view id, std::string_view bytes) override;
  void open_url(const std::string& url) override;
  void forget_preview_sites() override;

 private:
  void follow_color_scheme();
  void open_window();
  void shut_down();
  template <int Signal>
  void exit_on_signal();

  Context context_;
  Hooks hooks_;
  Outbox outbox_;
  Bridge bridge_{outbox_};
  /// Null on a desktop without one.
  ObjectPtr<GDBusConnection> session_bus_;
  std::unique_ptr<ColorSchemeWatcher> color_scheme_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<LaterStarts> later_starts_;
  std::thread::id ui_thread_;
  bool window_destroyed_ = false;
  int exit_code_ = 0;
};

}  // namespace velmora::shell
