#include "app/desktop/run.hpp"

#include <utility>

#include "app/backend.hpp"
#include "app/desktop/context_thread.hpp"
#include "app/desktop/tray_menu.hpp"
#include "base/directories.hpp"
#include "config/generated_context.hpp"
#include "shell/application.hpp"
#include "shell/process_exit.hpp"
#include "shell/single_instance.hpp"

namespace velmora::desktop {
namespace {

void setup_app(shell::Application& app, Backend& backend, const std::string& data_directory) {
  set_up_tray(app);
  backend.start(data_directory);
  app.listen_for_later_starts(InstanceLock::socket_path(data_directory));
}

/// Ends the process unless this one is now the data directory's only instance.
void claim_or_end(Backend& backend, const shell::Identity& identity, const std::string& data_directory) {
  try {
    if (backend.claim(data_directory)) return;
  } catch (const Error& refusal) {
    shell::tell_why_not_started(identity, refusal.text(), true);
    shell::end_process(1);
  }
  if (!shell::forward_to_running_instance(InstanceLock::socket_path(data_directory))) {
    shell::tell_why_not_started(identity, kAlreadyRunning);
  }
  shell::end_process(0);
}

/// Agents must not go on editing the project once the application is gone.
void on_window_destroyed(Backend& backend) { backend.stop_everything(); }

}  // namespace

void run(std::function<void(shell::Context&)> adjust) {
  shell::Context context = build_on_context_thread(config::build_generated_context);
  if (adjust) adjust(context);
  const std::string data_directory = app_data_directory(context.identity.identifier);
  shell::Application application;
  Backend backend(application);
  // Before the window, whose page keeps its storage in the data directory too.
  claim_or_end(backend, context.identity, data_directory);
  const shell::Hooks hooks{
      .setup = [&](shell::ShellHandle&) { setup_app(application, backend, data_directory); },
      .invoke_handler = [&](ipc::Invoke& call) { return backend.invoke_handler(call); },
      .on_window_destroyed = [&] { on_window_destroyed(backend); },
      .on_new_page = [&] { backend.end_page_sessions(); },
  };
  application.run(std::move(context), hooks);
}

}  // namespace velmora::desktop
