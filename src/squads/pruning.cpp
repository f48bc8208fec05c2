#include "squads/pruning.hpp"

#include <optional>
#include <vector>

#include "agents/registry.hpp"
#include "base/text.hpp"
#include "db/database.hpp"
#include "git/run_git.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "squads/branches.hpp"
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

rt::Task<> startup_prune_folder(ipc::AppHandle& app, std::string folder) {
  co_await rt::ignore_outcome(prune_zombie_worktrees(app, folder));
  co_await rt::ignore_outcome(prune_completed_squad_branches_body(app, folder));
}

}  // namespace velmora::squads
