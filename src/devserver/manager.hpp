#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/guarded.hpp"
#include "runtime/signal.hpp"

namespace velmora::devserver {

struct RunningPreviewServer {
  /// Exactly as the caller passed it.
  std::string folder;
  std::uint16_t port = 0;
  rt::Trigger shutdown;
};

/// The slot of the single running preview server.
struct DevServerManager {
  static constexpr const char* kFieldName = "manager";

  Guarded<std::optional<RunningPreviewServer>> slot;
};

/// Stops the running server when it serves exactly this folder text, or whatever it serves when no folder is given.
void stop_preview_for_folder(DevServerManager& manager, const std::optional<std::string>& folder);

}  // namespace velmora::devserver
