#pragma once

#include <string>

#include "ipc/app_handle.hpp"
#include "ipc/command_table.hpp"

namespace velmora {

/// Everything behind the window: the shared states and the commands. It must outlive the tasks that they start.
class Backend {
 public:
  /// Registers the empty `PtyState` and `DevServerManager` and every command.
  explicit Backend(ipc::Host& host);

  /// Opens the database, restores the settings, settles what an earlier process left behind and starts pruning the
  /// known folders in the background. Throws Error when the database cannot be opened.
  void start(const std::string& data_directory);

  /// The dispatcher; see ipc::InvokeHandler.
  bool invoke_handler(ipc::Invoke& call) { return commands_.dispatch(app_, call); }

  /// Ends every task, chat and agent session and stops the preview server.
  void stop_everything();

  ipc::CommandTable& commands() { return commands_; }
  ipc::AppHandle& app() { return app_; }

 private:
  ipc::AppHandle app_;
  ipc::CommandTable commands_;
};

}  // namespace velmora
