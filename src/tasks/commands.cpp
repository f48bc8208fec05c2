#include "tasks/commands.hpp"

#include "ipc/command_table.hpp"

namespace velmora::tasks {

void register_commands(ipc::CommandTable&) {}

}  // namespace velmora::tasks
