#include "app/desktop/run.hpp"

#include <utility>

#include "app/backend.hpp"
#include "app/desktop/context_thread.hpp"
#include "app/desktop/tray_menu.hpp"
#include "base/directories.hpp"
#include "config/generated_context.hpp"
#include "shell/application.hpp"

namespace velmora::desktop {
namespace {

void setup_app(shell::ShellHandle& app, Backend& backend) {
  set_up_tray(app);
  backend.start(app_data_directory(app.context().identity.identifier));
}

/// Agents must not go on editing the project once the application is gone.
void on_window_destroyed(Backend& backend) { backend.stop_everything(); }

}  // namespace

void run(std::function<void(shell::Context&)> adjust) {
  shell::Application application;
  Backend backend(application);
  const shell::Hooks hooks{
      .setup = [&](shell::ShellHandle& app) { setup_app(app, backend); },
      .invoke_handler = [&](ipc::Invoke& call) { return backend.invoke_handler(call); },
      .on_window_destroyed = [&] { on_window_destroyed(backend); },
  };
  shell::Context context = build_on_context_thread(config::build_generated_context);
  if (adjust) adjust(context);
  application.run(std::move(context), hooks);
}

}  // namespace velmora::desktop
