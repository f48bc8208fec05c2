#include "git/commands.hpp"

#include "ipc/command_table.hpp"

namespace velmora::git {

void register_commands(ipc::CommandTable&) {}

}  // namespace velmora::git
