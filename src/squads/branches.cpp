#include "squads/branches.hpp"

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/project_folder.hpp"
#include "git/run_git.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "runtime/survivors.hpp"
#include "squads/run_journal.hpp"
#include "squads/stash.hpp"

namespace velmora::squads {
namespace {

constexpr std::string_view kInitialCommitEmail = "noreply@velmora.invalid";

/// A run stashes every untracked file of its working tree, which must therefore never hold the user's whole home.
void refuse_home(const std::string& working_tree) {
  const auto home = home_directory();
  if (home && is_within(canonical_or_same(*home), working_tree)) {
    throw Error(
        "Pasta de projeto inválida: um squad não pode trabalhar em um repositório que abrange o diretório HOME");
  }
}

rt::Task<> ensure_repository(std::string project) {
  refuse_home(project);
  if (!co_await git::git_succeeds(project, {"rev-parse", "--is-inside-work-tree"})) {
    git::require_success(co_await git::run_git(project, {"init"}));
    co_return;
  }
  // The repository may be an enclosing one, such as that of the user's dotfiles.
  const rt::Output top = co_await git::read_git(project, {"rev-parse", "--show-toplevel"});
  if (top.success()) refuse_home(std::string(trim_end(top.out)));
}

rt::Task<> ensure_initial_commit(std::string project) {
  if (co_await git::git_succeeds(project, {"rev-parse", "--verify", "HEAD"})) co_return;
  git::ensure_velmora_gitignore(project);
  co_await git::run_git(project, {"add", ".gitignore"});
  git::require_success(
      co_await git::run_git(project, {"-c", "user.name=Velmora", "-c", concat("user.email=", kInitialCommitEmail),
                                      "commit", "--allow-empty", "-m", "chore: initial commit"}));
}

rt::Task<> ensure_branch(std::string project, std::string branch) {
  if (co_await git::git_succeeds(project, {"rev-parse", "--verify", "refs/heads/" + branch})) co_return;
  git::require_success(co_await git::run_git(project, {"branch", branch, "HEAD"}));
}

std::string bare_run_id(std::string_view run_id) {
  while (run_id.starts_with(kSquadBranchPrefix)) run_id.remove_prefix(kSquadBranchPrefix.size());
  return std::string(run_id);
}

rt::Task<std::string> default_branch(std::string project) {
  const rt::Output head = co_await git::read_git(project, {"symbolic-ref", "--short", "refs/remotes/origin/HEAD"});
  const std::string_view name = without_prefix(trim(head.out), "origin/");
  co_return std::string(!name.empty() && git::is_plain_branch_name(name) ? name : "main");
}

rt::Task<> leave_current_branch(std::string project) {
  const std::string preferred = co_await default_branch(project);
  // Without "--", a file named like a missing branch would be checked out instead, over the user's changes to it.
  if (co_await git::git_succeeds(project, {"checkout", preferred, "--"})) co_return;
  if (co_await git::git_succeeds(project, {"checkout", "master", "--"})) co_return;
  co_await git::run_git(project, {"checkout", "--detach", "HEAD"});
}

}  // namespace

rt::Task<std::string> init_squad_branch(std::string folder, std::string run_id) {
  const std::string project = guards::validate_agent_folder(folder);
  std::string branch = concat(kSquadBranchPrefix, run_id);
  co_await ensure_repository(project);
  co_await ensure_initial_commit(project);
  // Before anything is put aside: a start after a kill puts it back from there.
  const RunJournal journal{.owner = rt::own_instance(),
                           .run_id = run_id,
                           .branch = branch,
                           .branch_before = co_await git::current_branch(project)};
  co_await journal.write_once(project);
  co_await stash_local_changes(project, run_id);
  co_await ensure_branch(project, branch);
  co_return branch;
}

rt::Task<bool> restore_squad_stash(std::string folder, std::string run_id) {
  const std::string project = guards::validate_path(folder);
  const std::string run = bare_run_id(run_id);
  const bool restored = co_await restore_local_changes(project, run);
  // The run has ended: what is left in the stash, the user has been told of.
  co_await RunJournal::forget(project, run);
  co_return restored;
}

rt::Task<> rollback_squad_run(std::string folder, std::string branch_name) {
  if (!branch_name.starts_with(kSquadBranchPrefix) || contains(branch_name, '\0')) {
    throw Error("Apenas branches gerenciadas 'squad-run-*' podem sofrer rollback");
  }
  const std::string project = guards::validate_path(folder);

  const std::string current = co_await git::current_branch(project);
  if (current == branch_name) co_await leave_current_branch(project);
  git::require_success(co_await git::run_git(project, {"branch", "-D", "--", branch_name}));
  co_await git::run_git(project, {"worktree", "prune"});
  // The rollback itself is done; changes that cannot be restored stay in the stash list.
  co_await rt::ignore_outcome(restore_local_changes(project, bare_run_id(branch_name)));
  co_await RunJournal::forget(project, bare_run_id(branch_name));
}

}  // namespace velmora::squads
