#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/guarded.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/signal.hpp"
#include "worktrees/live_worktrees.hpp"

namespace velmora::agents {

struct AgentSession;

/// One start of a task. A task can be restarted under its id while the older run is still ending; the generation keeps
/// the older run from touching the newer one's entries.
struct TaskRun {
  std::string id;
  std::uint64_t generation = 0;
  rt::Signal cancel;
};

/// The registry of what is running. Its map mutexes are never held two at a time.
struct PtyState {
  static constexpr std::size_t kTaskSlots = 4;

  template <class Value>
  struct TaskEntry {
    std::uint64_t generation = 0;
    Value value;
  };
  template <class Value>
  using ById = Guarded<std::unordered_map<std::string, Value>>;

  /// Takes its entry out of the registry when the last copy is dropped. Drop it before the process's rt::Child, so
  /// that the registry never holds an id that the system may have given to another process.
  using Registration = std::shared_ptr<void>;

  ById<std::shared_ptr<AgentSession>> sessions;
  /// Removing an entry fires its signal.
  ById<TaskEntry<rt::Trigger>> task_cancels;
  ById<TaskEntry<pid_t>> task_pids;
  ById<rt::AsyncLock> worktree_locks;
  rt::Semaphore task_slots{kTaskSlots};
  worktrees::LiveWorktrees live_worktrees;
  Guarded<std::unordered_set<pid_t>> chat_pids;
  std::atomic<std::uint64_t> last_generation = 0;

  /// Registers a task's cancel signal, which cancels a task still running under the same id. Throws Error when the map
  /// is poisoned.
  TaskRun begin_task(const std::string& id);

  /// Removes the run's cancel signal.
  void end_task(const TaskRun& run);

  /// Makes `pid` the process that killing, pausing and resuming the task reach.
  Registration track_task_process(const TaskRun& run, pid_t pid);

  Registration track_chat_process(pid_t pid);

  /// The lock under which a folder's worktrees are created and merged; every spelling of a folder gives the same one.
  rt::AsyncLock worktree_lock(const std::string& folder);
};

}  // namespace velmora::agents
