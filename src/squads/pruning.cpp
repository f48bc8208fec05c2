#include "squads/pruning.hpp"

#include <optional>
#include <vector>

#include "agents/registry.hpp"
#include "agents/saved_agents.hpp"
#include "base/text.hpp"
#include "db/database.hpp"
#include "git/run_git.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "squads/branches.hpp"
#include "worktrees/merge_repair.hpp"
#include "worktrees/prune.hpp"

namespace velmora::squads {
namespace {

/// Nothing when the database cannot be read at all.
std::optional<std::vector<std::string>> completed_branches(ipc::AppHandle& app) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) return std::nullopt;
  return database->reader.try_with([](db::Connection& reader) {
    return reader.prepare("SELECT branch_name FROM squad_runs WHERE status = 'completed'").readable_texts();
  });
}

/// One bare name a line, whatever the user's settings for colours and columns.
rt::Task<std::string> list_squad_branches(std::string project) {
  const rt::Output listed = co_await git::read_git(
      project, {"branch", "--list", "--no-column", "--format=%(refname:lstrip=2)", concat(kSquadBranchPrefix, "*")});
  co_return git::require_ran(listed).out;
}

}  // namespace

rt::Task<std::uint64_t> prune_zombie_worktrees(ipc::AppHandle& app, std::string folder) {
  return worktrees::prune_zombie_worktrees_body(app.try_state<agents::PtyState>()->live_worktrees, std::move(folder));
}

rt::Task<std::uint64_t> prune_completed_squad_branches_body(ipc::AppHandle& app, std::string folder) {
  const std::string project = guards::validate_path(folder);
  const auto completed = co_await rt::run_blocking([&] { return completed_branches(app); });
  if (!completed) co_return 0;

  const std::string branches = co_await list_squad_branches(project);
  std::uint64_t count = 0;
  for (const std::string_view branch : split_lines(branches)) {
    if (!is_one_of(branch, *completed)) continue;
    // Git itself refuses to delete a branch that is checked out, here or in another worktree.
    const rt::Output deletion = co_await git::run_git(project, {"branch", "-D", "--", std::string(branch)});
    if (deletion.success()) ++count;
  }
  co_return count;
}

rt::Task<std::optional<worktrees::RepairedMerge>> repair_merge(ipc::AppHandle& app, const std::string& folder) {
  const std::string project = guards::validate_path(folder);
  co_return co_await worktrees::repair_interrupted_merge(project,
                                                         app.try_state<agents::PtyState>()->worktree_lock(project));
}

/// As the merge would have done itself, had it not been killed.
rt::Task<> record_finished_merge(ipc::AppHandle& app, const std::string& folder,
                                 const worktrees::RepairedMerge& merge) {
  if (auto* database = app.try_state<db::DbState>()) {
    co_await rt::run_blocking([&] {
      unless_error([&] { agents::set_agent_status(*database, merge.task_id, "done"); });
    });
  }
  // "-d" deletes only a branch that is merged.
  co_await git::run_git(guards::validate_path(folder), {"branch", "-d", "--", merge.branch});
}

rt::Task<> startup_prune_folder(ipc::AppHandle& app, std::string folder) {
  std::optional<worktrees::RepairedMerge> repaired;
  co_await rt::ignore_outcome([&]() -> rt::Task<> { repaired = co_await repair_merge(app, folder); }());
  co_await rt::ignore_outcome(prune_zombie_worktrees(app, folder));
  if (repaired && repaired->finished) co_await rt::ignore_outcome(record_finished_merge(app, folder, *repaired));
  co_await rt::ignore_outcome(prune_completed_squad_branches_body(app, folder));
}

}  // namespace velmora::squads
