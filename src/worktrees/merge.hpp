#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "ipc/host.hpp"
#include "runtime/child.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::worktrees {

/// Where a task works, as task start has settled it.
struct TaskWorktree {
  std::string task_id;
  std::string short_id;
  std::string folder;
  /// Named also when the task is not isolated.
  std::string path;
  std::string branch;
  /// False when the task runs in the project folder itself; such a task is never merged.
  bool isolated = false;

  const std::string& working_directory() const { return isolated ? path : folder; }
};

struct MergeRequest {
  TaskWorktree worktree;
  /// The preferred target, exactly as `spawn_task` got it.
  std::optional<std::string> squad_branch;
  std::string role;
  /// False for a task that failed: its work is only preserved on its branch.
  bool merge_wanted = false;
  rt::Signal cancel;
  rt::AsyncLock worktree_lock;
  /// Writes one line of the task's own output: to its log, then to its pane.
  std::function<rt::Task<>(std::string line)> write_line;
  /// Makes the conflict resolver the task's process for as long as the answer is kept, so that killing the task or
  /// closing the application reaches it.
  rt::ProcessTracker track_process;
  std::chrono::milliseconds resolver_time_limit = std::chrono::seconds(60);
};

/// The last step of every task. Answers whether the task's work is now in the target branch; never fails, and reports
/// through the task's lines and the `merge-conflict` event.
rt::Task<bool> merge_agent_worktree(ipc::Host& host, MergeRequest request);

}  // namespace velmora::worktrees
