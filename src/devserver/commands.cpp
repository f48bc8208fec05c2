/*
 * Binds four window commands to the manager and to a port probe, with the names given to the table
 * in the order of each coroutine's leading parameters. Starting and stopping also make the host
 * forget what preview pages left behind, each at its own point.
 */
#include "devserver/commands.hpp"

#include "devserver/manager.hpp"
#include "devserver/ports.hpp"
#include "ipc/command_table.hpp"
#include "runtime/spawn.hpp"

namespace velmora::devserver {
namespace {

rt::Task<std::uint16_t> start_preview_server(std::string folder, std::optional<std::uint16_t> preferred_port,
                                             DevServerManager& manager, ipc::AppHandle& app) {
  // Passed as a callback because only start_preview knows whether a server is reused, in which
  // case nothing may be forgotten.
  return start_preview(manager, std::move(folder), preferred_port, [&app] { app.host().forget_preview_sites(); });
}

rt::Task<> stop_preview_server(std::optional<std::string> folder, DevServerManager& manager, ipc::AppHandle& app) {
  stop_preview_for_folder(manager, folder);
  // Comes after the stop, and runs even when no server matched the folder.
  co_await rt::run_blocking([&] { app.host().forget_preview_sites(); });
}

rt::Task<WorkspaceServerInfo> detect_workspace_server(std::string folder, DevServerManager& manager) {
  co_return describe_workspace(manager, folder);
}

/// Whether the preview has anything to show on the port: the cockpit's panel shows a placeholder while nothing answers.
rt::Task<bool> probe_preview_port(std::uint16_t port) {
  co_return co_await rt::run_blocking([port] { return answers_on_loopback(port, std::chrono::milliseconds(300)); });
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  table.add("start_preview_server", start_preview_server, "folder", "preferredPort");
  table.add("stop_preview_server", stop_preview_server, "folder");
  table.add("detect_workspace_server", detect_workspace_server, "folder");
  table.add("probe_preview_port", probe_preview_port, "port");
}

}  // namespace velmora::devserver
