#include "squads/commands.hpp"

#include "ipc/command_table.hpp"

namespace velmora::squads {

void register_commands(ipc::CommandTable&) {}

}  // namespace velmora::squads
