#include "devserver/manager.hpp"

namespace velmora::devserver {

void stop_preview_for_folder(DevServerManager& manager, const std::optional<std::string>& folder) {
  manager.slot.with_regardless([&](std::optional<RunningPreviewServer>& running) {
    if (running && (!folder || running->folder == *folder)) running.reset();
  });
}

}  // namespace velmora::devserver
