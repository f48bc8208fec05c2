#pragma once

namespace velmora::ipc {
class CommandTable;
}

namespace velmora::tasks {

/// Adds task start, the stored task logs and the provider checks.
void register_commands(ipc::CommandTable& table);

}  // namespace velmora::tasks
