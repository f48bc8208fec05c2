#include "workspace/commands.hpp"

#include "ipc/command_table.hpp"

namespace velmora::workspace {

void register_commands(ipc::CommandTable&) {}

}  // namespace velmora::workspace
