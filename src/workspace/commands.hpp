#pragma once

namespace velmora::ipc {
class CommandTable;
}

namespace velmora::workspace {

/// Adds files, index, search, grep, the knowledge graph, the MCP configuration, notifications and links.
void register_commands(ipc::CommandTable& table);

}  // namespace velmora::workspace
