#include "squads/recovery.hpp"

#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"
#include "runtime/instance.hpp"
#include "runtime/spawn.hpp"
#include "squads/branches.hpp"
#include "squads/run_journal.hpp"
#include "squads/stash.hpp"

namespace velmora::squads {
namespace {

/// Whether a switch of branch can neither lose nor be refused over anything in the checkout.
rt::Task<bool> is_clean(const std::string& project) {
  const rt::Output status = co_await git::read_git(project, {"status", "--porcelain", "--untracked-files=normal"});
  co_return status.success() && status.out.empty();
}

/// The checkout back on the branch of before the run, the user's changes on top; false when that could not be done
/// cleanly, and then everything is where it was.
rt::Task<bool> put_back(const std::string& project, const RunJournal& run) {
  const std::string current = co_await git::current_branch(project);
  // Where the run's merges leave it, or where it was before the first of them. Anywhere else a hand that knows better
  // has moved it since.
  const bool on_squad_branch = current == run.branch;
  if (!on_squad_branch && current != run.branch_before) co_return false;
  if (!co_await is_clean(project)) co_return false;
  const bool leaves = on_squad_branch && !run.branch_before.empty() && run.branch_before != run.branch;
  if (leaves && !co_await git::git_succeeds(project, {"switch", "--no-guess", run.branch_before})) co_return false;
  if (co_await restore_local_changes(project, run.run_id)) co_return true;
  if (leaves) co_await git::run_git(project, {"switch", "--no-guess", run.branch});
  co_return false;
}

rt::Task<RecoveryNotice> notice_of(const std::string& project, const RunJournal& run) {
  RecoveryNotice notice{.folder = project, .run_id = run.run_id, .branch = run.branch_before};
  if (co_await has_stashed_changes(project, run.run_id)) notice.stash = stash_marker(run.run_id);
  const std::string where = notice.branch.empty() ? "" : concat(" Seu branch de trabalho era \"", notice.branch, "\".");
  notice.message =
      notice.stash.empty()
          ? concat("O squad ", kSquadBranchPrefix, run.run_id, " foi interrompido em ", project,
                   " e a pasta não pôde voltar sozinha ao branch anterior.", where)
          : concat("O squad ", kSquadBranchPrefix, run.run_id, " foi interrompido em ", project,
                   " e suas alterações locais não puderam ser devolvidas automaticamente: estão no stash \"",
                   notice.stash, "\" (git stash list).", where);
  co_return notice;
}

}  // namespace

void Recoveries::expect_folders(std::size_t count) {
  pending_ = count;
  if (count == 0) settled_.fire();
}

void Recoveries::finish_folder(std::vector<RecoveryNotice> notices) {
  notices_.with_regardless([&](auto& all) { std::ranges::move(notices, std::back_inserter(all)); });
  if (--pending_ == 0) settled_.fire();
}

rt::Task<std::vector<RecoveryNotice>> Recoveries::take_notices() {
  co_await settled_.signal().wait();
  co_return notices_.with_regardless([](auto& all) { return std::exchange(all, {}); });
}

rt::Task<std::vector<RecoveryNotice>> recover_interrupted_runs(std::string project, rt::AsyncLock worktree_lock) {
  const auto held = co_await worktree_lock.acquire();
  std::vector<RecoveryNotice> notices;
  for (const RunJournal& run : co_await RunJournal::read_all(project)) {
    // Another instance on the same repository may be in the middle of it.
    if (!co_await rt::run_blocking([&] { return rt::is_ours_to_settle(run.owner); })) continue;
    bool restored = false;
    try {
      restored = co_await put_back(project, run);
    } catch (const Error&) {
    }
    if (restored) {
      co_await RunJournal::forget(project, run.run_id);
    } else {
      notices.push_back(co_await notice_of(project, run));
    }
  }
  co_return notices;
}

rt::Task<std::vector<RecoveryNotice>> take_squad_recovery_notices(Recoveries& recoveries) {
  std::vector<RecoveryNotice> notices = co_await recoveries.take_notices();
  // Told once: the stash and the branch stay as they are, for the user.
  for (const RecoveryNotice& notice : notices) co_await RunJournal::forget(notice.folder, notice.run_id);
  co_return notices;
}

}  // namespace velmora::squads
