#include "worktrees/merge_repair.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "runtime/instance.hpp"
#include "runtime/spawn.hpp"
#include "worktrees/back_out.hpp"
#include "worktrees/checkout.hpp"
#include "worktrees/merge_journal.hpp"
#include "worktrees/quarantine.hpp"

namespace velmora::worktrees {
namespace {

rt::Task<std::string> commit_of(const Checkout& checkout, const std::string& revision) {
  const rt::Output found = co_await checkout.git({"rev-parse", "--quiet", "--verify", revision + "^{commit}"});
  co_return found.success() ? std::string(trim(found.out)) : "";
}

/// A merge that was killed before it could commit, without a conflict, leaves no merge state: only its result in the
/// index and the working tree. Git would not have started it with anything staged, so all that is staged is its own.
rt::Task<> undo_uncommitted_merge(const Checkout& checkout, const std::string& backup) {
  std::vector<std::string> files = co_await checkout.list_files({"diff", "-z", "--cached", "--name-only", "HEAD"});
  if (files.empty()) co_return;
  co_await rt::run_blocking([&] { copy_into_backup(checkout, files, backup); });
  std::vector<std::string> restore = {"restore", "--source=HEAD", "--staged", "--worktree", "--"};
  std::ranges::transform(files, std::back_inserter(restore), literal_pathspec);
  co_await checkout.git(std::move(restore));
}

}  // namespace

rt::Task<std::optional<RepairedMerge>> repair_interrupted_merge(std::string folder, rt::AsyncLock worktree_lock) {
  const auto held = co_await worktree_lock.acquire();
  const Checkout checkout = co_await Checkout::containing(folder);
  const std::optional<MergeJournal> journal = co_await MergeJournal::read(checkout);
  // Another instance on the same repository may be in the middle of it.
  if (!journal || !co_await rt::run_blocking([&] { return rt::is_ours_to_settle(journal->owner); })) {
    co_return std::nullopt;
  }

  RepairedMerge repaired{journal->task_id, journal->branch};
  const std::string head = co_await commit_of(checkout, "HEAD");
  const std::string tip = co_await commit_of(checkout, "refs/heads/" + journal->branch);
  repaired.finished = !tip.empty() && head != journal->head_before &&
                      co_await checkout.git_succeeds({"merge-base", "--is-ancestor", tip, head});
  if (repaired.finished) {
    // Killed between the commit and the clean-up: the state that is left only blocks every later merge.
    if (co_await merge_in_progress(checkout)) co_await checkout.git({"merge", "--quit"});
  } else if (head == journal->head_before) {
    const std::string short_id(without_prefix(journal->branch, "task-"));
    const std::string backup = Quarantine(folder, short_id).directory();
    if (co_await merge_in_progress(checkout)) {
      co_await back_out_of_merge(checkout, journal->branch, journal->target, backup, std::nullopt);
    } else {
      co_await undo_uncommitted_merge(checkout, backup);
    }
    if (!journal->branch_before.empty() && journal->branch_before != journal->target) {
      co_await checkout.git({"switch", "--no-guess", journal->branch_before});
    }
  }
  // Otherwise HEAD has moved since, by a hand that knows better.
  co_await MergeJournal::forget(checkout);
  co_return repaired;
}

}  // namespace velmora::worktrees
