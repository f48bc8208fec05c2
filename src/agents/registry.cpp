/*
 * Keeps the entries of running tasks and chats in step with their processes. Starting a task hands
 * out a new generation, and later changes to that task's entries compare it, so a run that was
 * replaced cannot disturb its successor.
 */
#include "agents/registry.hpp"

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"

namespace velmora::agents {
namespace {

template <class Map>
void remove_own_entry(Guarded<Map>& map, const TaskRun& run) {
  // This also runs when a registration is dropped, where an exception would end the program, so a
  // poisoned map is passed over.
  map.try_with([&](Map& entries) {
    const auto entry = entries.find(run.id);
    if (entry != entries.end() && entry->second.generation == run.generation) entries.erase(entry);
  });
}

}  // namespace

TaskRun PtyState::begin_task(const std::string& id) {
  return task_cancels.with([&](auto& cancels) {
    // Overwriting an entry destroys its old trigger, which cancels the older run.
    auto& entry = cancels[id] = {.generation = ++last_generation};
    return TaskRun{.id = id, .generation = entry.generation, .cancel = entry.value.signal()};
  });
}

void PtyState::end_task(const TaskRun& run) { remove_own_entry(task_cancels, run); }

PtyState::Registration PtyState::track_task_process(const TaskRun& run, pid_t pid) {
  task_pids.try_with([&](auto& pids) {
    auto& entry = pids[run.id];
    // A fresh entry has generation 0 and accepts any run. Generation 1 cannot replace 2, while an
    // equal one may register its next process.
    if (entry.generation <= run.generation) entry = {run.generation, pid};
  });
  // A shared_ptr calls its deleter even when it holds a null pointer.
  return {nullptr, [this, run](void*) { remove_own_entry(task_pids, run); }};
}

PtyState::Registration PtyState::track_chat_process(pid_t pid) {
  chat_pids.try_with([&](auto& pids) { pids.insert(pid); });
  return {nullptr, [this, pid](void*) { chat_pids.try_with([&](auto& pids) { pids.erase(pid); }); }};
}

rt::AsyncLock PtyState::worktree_lock(const std::string& folder) {
  // Joining the components also evens out folders that do not exist, such as "/missing/" and
  // "/missing".
  const std::string key = join(path_components(canonical_or_same(folder)), "/");
  return worktree_locks.with_regardless([&](auto& locks) { return locks[key]; });
}

}  // namespace velmora::agents
