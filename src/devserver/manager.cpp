/*
 * Starts, reuses and stops preview servers, each being either an npm process or a static accept
 * loop. A start validates the folder, answers at once if the slot holds the same folder text, and
 * otherwise empties the slot, launches and lets record() fill it. A development server waits in
 * `starting` meanwhile, where a stop can reach it. The slot and that list are touched only under
 * the manager's mutex, which is never held across a co_await.
 */
#include "devserver/manager.hpp"

#include <utility>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "devserver/dev_server.hpp"
#include "devserver/ports.hpp"
#include "devserver/static_server.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"

namespace velmora::devserver {
namespace {

using Servers = DevServerManager::Servers;
using Server = std::shared_ptr<RunningPreviewServer>;

/// Kills on the spot instead of leaving it to a background task, which would never run when the application exits.
/// Always called under the manager's mutex, so that no stop returns while another is still half done.
void shut_down(const RunningPreviewServer& server) {
  // Ends a static server's accept loop, and tells record() that a server still starting has been
  // stopped.
  server.shutdown.fire();
  if (const auto npm = server.npm.lock()) npm->kill_tree();
}

// A null `next` just empties the slot.
void replace_running(Servers& servers, Server next) {
  if (const Server previous = std::exchange(servers.slot, std::move(next))) shut_down(*previous);
}

void record(DevServerManager& manager, const Server& server) {
  manager.servers.with_regardless([&](Servers& servers) {
    // Expired entries belong to starts that failed: nothing else removes them.
    std::erase_if(servers.starting, [&](const auto& entry) { return entry.expired() || entry.lock() == server; });
    // A server stopped during its start must not enter the slot, or it would be reported as
    // running.
    if (!server->shutdown.signal().fired()) replace_running(servers, server);
  });
}

/// The port is only tried and released again; npm binds it itself.
std::uint16_t reserve_port(std::optional<std::uint16_t> preferred_port) {
  const auto listener = listen_on_first_free(candidate_ports(preferred_port));
  if (!listener) throw Error("Não foi possível reservar porta para o servidor de preview");
  return listener->port();
}

rt::Task<> start_dev_server(DevServerManager& manager, const Server& server, const std::string& path,
                            const std::string& project_type, std::optional<std::uint16_t> preferred_port) {
  server->port = reserve_port(preferred_port);
  // Launched under the mutex, so that there is never a process which a stop cannot find.
  auto npm = manager.servers.with_regardless([&](Servers& servers) {
    auto launched = launch_dev_server(path, project_type, server->port);
    // Weak, so that npm's owner is this coroutine and later its watcher, not the manager.
    server->npm = launched;
    servers.starting.push_back(server);
    return launched;
  });
  // Throws too when a stop kills npm, since that looks like npm ending early.
  co_await wait_until_listening(*npm, server->port);
  rt::spawn(watch_dev_child(std::move(npm)));
}

std::string canonical_root(const std::string& root) {
  try {
    return canonical_path(root);
  } catch (const OsError& failure) {
    throw Error("Pasta de preview inválida: " + failure.text());
  }
}

void start_static_server(RunningPreviewServer& server, std::string root, std::optional<std::uint16_t> preferred_port) {
  // The bound listener itself moves into the accept loop, so nobody can take the port in between,
  // unlike with npm.
  auto listener = listen_on_first_free(candidate_ports(preferred_port));
  if (!listener) throw Error("Não foi possível vincular porta para o servidor de preview");
  server.port = listener->port();
  rt::spawn(serve_static_accept_loop(std::move(*listener), std::move(root), server.shutdown.signal()));
}

}  // namespace

rt::Task<std::uint16_t> start_preview(DevServerManager& manager, std::string folder,
                                      std::optional<std::uint16_t> preferred_port, std::function<void()> forget_sites) {
  const std::string path = guards::validate_path(folder);
  if (!path_exists(path)) throw Error("Pasta de projeto não existe");
  // Compares the text as passed, not the validated path: "site" and "site/" count as two folders.
  if (const auto port = running_port_for_folder(manager, folder)) co_return *port;
  // Happens before the project is examined, so a folder without anything to preview still ends the
  // old server. Starts in progress are left alone.
  manager.servers.with_regardless([](Servers& servers) { replace_running(servers, nullptr); });
  co_await rt::run_blocking(forget_sites);

  const WorkspaceServerInfo project = detect_project(path);
  const Server server = std::make_shared<RunningPreviewServer>(RunningPreviewServer{.folder = std::move(folder)});
  // The dev script wins even when there is a static root as well.
  if (has_dev_server(project)) {
    co_await start_dev_server(manager, server, path, project.project_type, preferred_port);
  } else if (project.static_root) {
    start_static_server(*server, canonical_root(join_path(path, *project.static_root)), preferred_port);
  } else {
    throw Error("Projeto sem saída estática ou script dev compatível");
  }
  record(manager, server);
  co_return server->port;
}

void stop_preview_for_folder(DevServerManager& manager, const std::optional<std::string>& folder) {
  // False for a null server, which covers an empty slot and an expired entry of `starting`.
  const auto is_meant = [&](const Server& server) { return server && (!folder || server->folder == *folder); };
  manager.servers.with_regardless([&](Servers& servers) {
    if (is_meant(servers.slot)) replace_running(servers, nullptr);
    for (const auto& entry : servers.starting) {
      if (const Server server = entry.lock(); is_meant(server)) shut_down(*server);
    }
  });
}

std::optional<std::uint16_t> running_port_for_folder(DevServerManager& manager, const std::string& folder) {
  return manager.servers.with_regardless([&](const Servers& servers) {
    return servers.slot && servers.slot->folder == folder ? std::optional(servers.slot->port) : std::nullopt;
  });
}

WorkspaceServerInfo describe_workspace(DevServerManager& manager, const std::string& folder) {
  const std::string path = guards::validate_path(folder);
  if (!path_exists(path)) throw Error("Pasta não encontrada");
  WorkspaceServerInfo info = detect_project(path);
  info.active_port = running_port_for_folder(manager, folder);
  info.is_server_running = info.active_port.has_value();
  return info;
}

}  // namespace velmora::devserver
