#include "squads/pruning.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "agents/registry.hpp"
#include "agents/saved_agents.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "db/database.hpp"
#include "git/run_git.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "squads/branches.hpp"
#include "squads/recovery.hpp"
#include "worktrees/merge_repair.hpp"
#include "worktrees/prune.hpp"

namespace velmora::squads {
namespace {

using CompletedBranches = std::map<std::string, std::vector<std::string>>;

/// The canonical path of each folder text, each resolved once: a long history names the same few folders, and
/// folders that are gone, again and again.
class CanonicalFolders {
 public:
  const std::string& of(const std::string& folder) {
    auto found = paths_.find(folder);
    if (found == paths_.end()) found = paths_.emplace(folder, canonical_or_same(folder)).first;
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::string> paths_;
};

/// The branches of the completed runs of the `projects`, by their canonical paths: another repository may have a run
/// of the same name. Nothing when the database cannot be read at all.
std::optional<CompletedBranches> read_completed_branches(ipc::AppHandle& app, const std::set<std::string>& projects,
                                                         CanonicalFolders& canonical) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) return std::nullopt;
  return database->reader.try_with([&](db::Connection& reader) {
    CompletedBranches branches;
    for (const std::string& folder :
         reader.prepare("SELECT DISTINCT folder FROM squad_runs WHERE status = 'completed'").readable_texts()) {
      const std::string& project = canonical.of(folder);
      if (!projects.contains(project)) continue;
      std::ranges::move(reader.readable_texts(
                            "SELECT branch_name FROM squad_runs WHERE status = 'completed' AND folder = ?1", folder),
                        std::back_inserter(branches[project]));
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

/// `completed` holds the branches of the folder's completed runs.
rt::Task<std::uint64_t> prune_squad_branches(std::string project, std::vector<std::string> completed) {
  const std::string branches = co_await list_squad_branches(project);
  std::uint64_t count = 0;
  for (const std::string_view branch : split_lines(branches)) {
    if (!is_one_of(branch, completed) || !co_await is_kept_elsewhere(project, std::string(branch))) continue;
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

/// The squad runs that a kill interrupted, after the merge that it may have interrupted too.
rt::Task<> recover_runs(ipc::AppHandle& app, const std::string& folder) {
  std::vector<RecoveryNotice> notices;
  co_await rt::ignore_outcome([&]() -> rt::Task<> {
    const std::string project = guards::validate_path(folder);
    notices = co_await recover_interrupted_runs(project, app.try_state<agents::PtyState>()->worktree_lock(project));
  }());
  if (auto* recoveries = app.try_state<Recoveries>()) recoveries->finish_folder(std::move(notices));
}

/// Everything a start puts right in one folder. Every failure is dropped.
rt::Task<> startup_prune_folder(ipc::AppHandle& app, std::string folder, std::vector<std::string> completed) {
  // A write of the window's that a kill cut short; the pilot's dispatch file is written the same way.
  co_await rt::run_blocking([&] {
    remove_abandoned_temporaries(folder);
    remove_abandoned_temporaries(join_path(folder, ".velmora"));
  });
  std::optional<worktrees::RepairedMerge> repaired;
  co_await rt::ignore_outcome([&]() -> rt::Task<> { repaired = co_await repair_merge(app, folder); }());
  co_await recover_runs(app, folder);
  co_await rt::ignore_outcome(prune_zombie_worktrees(app, folder));
  if (repaired && repaired->finished) co_await rt::ignore_outcome(record_finished_merge(app, folder, *repaired));
  co_await rt::ignore_outcome(
      [&]() -> rt::Task<> { co_await prune_squad_branches(guards::validate_path(folder), std::move(completed)); }());
}

/// The folders that still exist, each once, by their canonical paths.
std::set<std::string> existing_folders(const std::vector<std::string>& folders, CanonicalFolders& canonical) {
  std::set<std::string> existing;
  for (const std::string& folder : folders) {
    const std::string& project = canonical.of(folder);
    if (is_directory(project)) existing.insert(project);
  }
  return existing;
}

}  // namespace

rt::Task<std::uint64_t> prune_zombie_worktrees(ipc::AppHandle& app, std::string folder) {
  return worktrees::prune_zombie_worktrees_body(app.try_state<agents::PtyState>()->live_worktrees, std::move(folder));
}

rt::Task<std::uint64_t> prune_completed_squad_branches_body(ipc::AppHandle& app, std::string folder) {
  const std::string project = guards::validate_path(folder);
  const std::string canonical = canonical_or_same(project);
  auto completed = co_await rt::run_blocking([&] {
    CanonicalFolders folders;
    return read_completed_branches(app, {canonical}, folders);
  });
  if (!completed) co_return 0;
  co_return co_await prune_squad_branches(project, std::move((*completed)[canonical]));
}

rt::Task<> startup_prune(ipc::AppHandle& app, std::vector<std::string> folders) {
  auto [existing, completed] = co_await rt::run_blocking([&] {
    CanonicalFolders canonical;
    std::set<std::string> existing = existing_folders(folders, canonical);
    CompletedBranches completed = read_completed_branches(app, existing, canonical).value_or(CompletedBranches());
    return std::pair(std::move(existing), std::move(completed));
  });
  if (auto* recoveries = app.try_state<Recoveries>()) recoveries->expect_folders(existing.size());
  for (const std::string& folder : existing) {
    rt::spawn(startup_prune_folder(app, folder, std::move(completed[folder])));
  }
}

}  // namespace velmora::squads
