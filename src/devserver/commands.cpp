#include "devserver/commands.hpp"

#include "ipc/command_table.hpp"

namespace velmora::devserver {

void register_commands(ipc::CommandTable&) {}

}  // namespace velmora::devserver
