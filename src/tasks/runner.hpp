#pragma once

#include "ipc/app_handle.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"
#include "tasks/running_task.hpp"
#include "worktrees/live_worktrees.hpp"

namespace velmora::tasks {

/// What task start has prepared for the finish.
struct TaskResources {
  rt::AsyncLock worktree_lock;
  /// Keeps pruning away from the worktree until the runner has ended.
  worktrees::LiveWorktrees::Claim worktree_claim;
  /// Fires when the log writer has stored everything and ended.
  rt::Signal log_stored;
};

/// The life of a started task: the wait for a slot, the attempts, the merge, the stored status and, whatever has gone
/// wrong on the way, `task-finished` as its last event, by which time its log is complete.
rt::Task<> run_task(ipc::AppHandle& app, RunningTask task, TaskResources resources);

}  // namespace velmora::tasks
