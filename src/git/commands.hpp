#pragma once

namespace velmora::ipc {
class CommandTable;
}

namespace velmora::git {

/// Adds the git queries, commit and pull request.
void register_commands(ipc::CommandTable& table);

}  // namespace velmora::git
