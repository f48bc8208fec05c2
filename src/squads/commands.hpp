#pragma once

namespace velmora::ipc {
class CommandTable;
}

namespace velmora::squads {

/// Adds the squad-run records, squad branches, reports and pruning.
void register_commands(ipc::CommandTable& table);

}  // namespace velmora::squads
