#include "squads/pruning.hpp"

#include <optional>
#include <vector>

#include "agents/registry.hpp"
#include "agents/saved_agents.hpp"
#include "base/files.hpp"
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

/// The branches of this folder's completed runs: another repository may have a run of the same name. Nothing when the
/// database cannot be read at all.
std::optional<std::vector<std::string>> completed_branches(ipc::AppHandle& app, const std::string& project) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) return std::nullopt;
  const std::string folder = canonical_or_same(project);
  return database->reader.try_with([&](db::Connection& reader) {
    std::vector<std::string> branches;
    for (db::Statement row = reader.prepare("SELECT folder, branch_name FROM squad_runs WHERE status = 'completed'");
         unless_error([&] { return row.step(); }).value_or(false);) {
      const auto run_folder = unless_error([&] { return row.try_text(0); }).value_or(std::nullopt);
      const auto branch = unless_error([&] { return row.try_text(1); }).value_or(std::nullopt);
      if (run_folder && branch && canonical_or_same(*run_folder) == folder) branches.push_back(*branch);
    }
    return branches;
  });
}

/// Whether deleting the branch loses no commit: another local branch, or a remote-tracking one (the branch has been
/// pushed), holds all of them. A run's branch is completed before its pull request is made.
rt::Task<bool> is_kept_elsewhere(const std::string& project, const std::string& branch) {
  const std::string ref = "refs/heads/" + branch;
  const rt::Output holders = co_await git::read_git(
      project, {"for-each-ref", "--format=%(refname)", "--contains=" + ref, "refs/heads", "refs/remotes"});
  if (!holders.success()) co_return false;
  for (const std::string_view holder : split_lines(holders.out)) {
    if (holder != ref) co_return true;
  }
  co_return false;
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
  const auto completed = co_await rt::run_blocking([&] { return completed_branches(app, project); });
  if (!completed) co_return 0;

  const std::string branches = co_await list_squad_branches(project);
  std::uint64_t count = 0;
  for (const std::string_view branch : split_lines(branches)) {
    if (!is_one_of(branch, *completed) || !co_await is_kept_elsewhere(project, std::string(branch))) continue;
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
    co_await rt::run_blocking(
        [&] { unless_error([&] { agents::set_agent_status(*database, merge.task_id, "done"); }); });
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
