#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.hpp"
#include "devserver/project_detection.hpp"
#include "runtime/child.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::devserver {

struct RunningPreviewServer {
  /// Exactly as the caller passed it.
  std::string folder;
  std::uint16_t port = 0;
  /// Fired by a stop.
  rt::Trigger shutdown;
  /// A development server's process, for as long as it runs.
  std::weak_ptr<const rt::Child> npm;
};

/// Keeps the single running preview server.
struct DevServerManager {
  static constexpr const char* kFieldName = "manager";

  struct Servers {
    /// What was started, not what is alive: a development server that ends by itself stays here until it is stopped.
    std::shared_ptr<RunningPreviewServer> slot;
    /// Development servers that have not opened their port yet, which a stop must reach as well.
    std::vector<std::weak_ptr<RunningPreviewServer>> starting;
  };
  Guarded<Servers> servers;
};

/// Answers the port of the server for this folder text, replacing any other server by a new one if there is none yet.
/// Of overlapping starts, the one that finishes last stays. Between stopping the old server and starting the new one,
/// `forget_sites` removes what the old one's pages left in the window.
rt::Task<std::uint16_t> start_preview(
    DevServerManager& manager, std::string folder, std::optional<std::uint16_t> preferred_port,
    std::function<void()> forget_sites = [] {});

/// Stops what runs or is starting for exactly this folder text, or for any folder when none is given. A development
/// server's processes have been killed by the time this returns, so the application may exit right away.
void stop_preview_for_folder(DevServerManager& manager, const std::optional<std::string>& folder);

std::optional<std::uint16_t> running_port_for_folder(DevServerManager& manager, const std::string& folder);

/// detect_project() and the port of the server for this folder text.
WorkspaceServerInfo describe_workspace(DevServerManager& manager, const std::string& folder);

}  // namespace velmora::devserver
