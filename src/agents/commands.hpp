#pragma once

namespace velmora::ipc {
class CommandTable;
}

namespace velmora::agents {

/// Adds the agent settings, the terminal sessions, process control, the saved agents and the chat.
void register_commands(ipc::CommandTable& table);

}  // namespace velmora::agents
