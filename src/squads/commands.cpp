/*
 * Binds the command names that callers use to the functions that carry them out. The strings after
 * a function name its arguments in the order of its parameters, so the two must change together:
 * "folder", "runId" feed init_squad_branch(folder, run_id).
 */
#include "squads/commands.hpp"

#include "ipc/command_table.hpp"
#include "squads/branches.hpp"
#include "squads/metrics.hpp"
#include "squads/pruning.hpp"
#include "squads/records.hpp"
#include "squads/recovery.hpp"
#include "squads/report.hpp"

namespace velmora::squads {

void register_commands(ipc::CommandTable& table) {
  table.add("create_squad_run", create_squad_run, "id", "briefing", "squadName", "branchName", "folder");
  table.add("update_squad_run_status", update_squad_run_status, "id", "status", "totalCost", "totalTokens");
  table.add("list_squad_runs", list_squad_runs, "limit", "offset");
  table.add("get_active_squad_run", get_active_squad_run);
  table.add("record_squad_agent_run", record_squad_agent_run, "id", "squadRunId", "role", "cost", "tokens", "status");
  table.add("list_squad_agent_runs", list_squad_agent_runs, "squadRunId");
  // What the application supplies itself, here the database, gets no argument name.
  table.add("get_squad_metrics_summary", get_squad_metrics_summary);
  table.add("export_squad_report", export_squad_report, "id");

  table.add("init_squad_branch", init_squad_branch, "folder", "runId");
  table.add("restore_squad_stash", restore_squad_stash, "folder", "runId");
  table.add("rollback_squad_run", rollback_squad_run, "folder", "branchName");

  table.add("prune_zombie_worktrees", prune_zombie_worktrees, "folder");
  // The command name lacks the function's "_body" ending, so renaming the function does not change
  // what callers use.
  table.add("prune_completed_squad_branches", prune_completed_squad_branches_body, "folder");
  table.add("take_squad_recovery_notices", take_squad_recovery_notices);
}

}  // namespace velmora::squads
