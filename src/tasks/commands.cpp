/*
 * Enters four commands in the table, each under its name with its handler and the names of its
 * arguments; check_claude_cli takes none, so it lists none.
 */
#include "tasks/commands.hpp"

#include "ipc/command_table.hpp"
#include "tasks/provider_checks.hpp"
#include "tasks/start.hpp"
#include "tasks/task_log.hpp"

namespace velmora::tasks {

void register_commands(ipc::CommandTable& table) {
  table.add("spawn_task", spawn_task, "folder", "prompt", "effort", "model", "squadBranch", "testCmd", "provider",
            "taskId");
  table.add("get_task_logs", read_task_logs, "id", "tail");
  table.add("check_claude_cli", check_claude_cli);
  table.add("check_provider_health", check_provider_health, "provider");
}

}  // namespace velmora::tasks
