#pragma once

namespace velmora::ipc {
class CommandTable;
}

namespace velmora::devserver {

/// Adds starting, stopping and detecting the preview server, and probing the port that the preview shows.
void register_commands(ipc::CommandTable& table);

}  // namespace velmora::devserver
