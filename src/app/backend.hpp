#pragma once

#include <optional>
#include <string>

#include "app/instance_lock.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/command_table.hpp"

namespace velmora {

/// Everything behind the window: the shared states and the commands. It must outlive the tasks that they start.
class Backend {
 public:
  /// Registers the empty `PtyState` and `DevServerManager` and every command.
  explicit Backend(ipc::Host& host);

  /// Claims the data directory for this process; false when another one holds it.
  bool claim(const std::string& data_directory);

  /// Claims the data directory unless claim() has, opens the database, restores the settings, settles what an earlier
  /// process left behind and starts pruning the known folders in the background. Throws Error when another process
  /// holds the directory (kAlreadyRunning) or the database cannot be opened.
  void start(const std::string& data_directory);

  /// The dispatcher; see ipc::InvokeHandler.
  bool invoke_handler(ipc::Invoke& call) { return commands_.dispatch(app_, call); }

  /// Ends every task, chat and agent session and stops the preview server.
  void stop_everything();

  /// Ends the agent sessions and chat calls that only a page that is gone could reach; tasks go on.
  void end_page_sessions();

  ipc::CommandTable& commands() { return commands_; }
  ipc::AppHandle& app() { return app_; }

 private:
  std::optional<InstanceLock> instance_;
  /// What every process that this back end starts carries; see rt::mark_started_processes().
  std::string process_mark_;
  ipc::AppHandle app_;
  ipc::CommandTable commands_;
};

}  // namespace velmora
