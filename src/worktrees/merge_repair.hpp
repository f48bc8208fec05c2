#pragma once

#include <optional>
#include <string>

#include "runtime/semaphore.hpp"
#include "runtime/task.hpp"

namespace velmora::worktrees {

struct RepairedMerge {
  std::string task_id;
  std::string branch;
  /// The merge commit had been made: the task's work is in its target.
  bool finished = false;
};

/// Puts right what a merge of a task left in the checkout of `folder` when the application was killed during it: a
/// merge that was committed is finished, one that was not is backed out with the user's own changes kept and the
/// files in conflict copied under `.velmora-backup`, and the user gets the branch back that was checked out before.
/// The task's work stays on its branch either way. Takes the folder's worktree lock. Nothing when no merge was found,
/// and when the merge belongs to another instance on the same repository that may still be running.
rt::Task<std::optional<RepairedMerge>> repair_interrupted_merge(std::string folder, rt::AsyncLock worktree_lock);

}  // namespace velmora::worktrees
