#include "tasks/runner.hpp"

#include "agents/saved_agents.hpp"
#include "base/json.hpp"
#include "runtime/spawn.hpp"
#include "tasks/attempts.hpp"

namespace velmora::tasks {
namespace {

constexpr const char* kDefaultAgentRole = "agent";

const char* reason_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSuccess:
      return nullptr;
    case Outcome::kExecutionError:
      return "execution_error";
    case Outcome::kQualityGate:
      return "quality_gate";
    case Outcome::kTimeout:
      return "timeout";
    case Outcome::kCancelled:
      return "cancelled";
    case Outcome::kCrash:
      return "crash";
    case Outcome::kGitConflict:
      return "git_conflict";
  }
}

void emit_task_finished(ipc::Host& host, const std::string& id, Outcome outcome) {
  json::object payload{{"id", id}, {"success", outcome == Outcome::kSuccess}};
  if (const char* reason = reason_text(outcome)) payload["reason"] = reason;
  host.emit("task-finished", payload);
}

rt::Task<> attempt_work(const RunningTask& task, Outcome& outcome) { outcome = co_await run_attempts(task); }

rt::Task<> merge_work(ipc::AppHandle& app, const RunningTask& task, rt::AsyncLock lock, bool merge_wanted,
                      rt::Signal cancel, bool& merged) {
  worktrees::MergeRequest request{
      .worktree = task.worktree,
      .squad_branch = task.request.squad_branch,
      .role = kDefaultAgentRole,
      .merge_wanted = merge_wanted,
      .cancel = std::move(cancel),
      .worktree_lock = std::move(lock),
      .write_line = [&task](std::string line) { return task.output.write(std::move(line)); },
      .track_process = [&task](pid_t pid) { return task.track_process(pid); },
  };
  if (auto* database = app.try_state<db::DbState>()) {
    const auto role = co_await rt::run_blocking([&] { return agents::lookup_agent_role(*database, task.run.id); });
    if (role) request.role = *role;
  }
  merged = co_await worktrees::merge_agent_worktree(app.host(), std::move(request));
}

rt::Task<> store_status(ipc::AppHandle& app, const std::string& id, Outcome outcome) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) co_return;
  const char* status = outcome == Outcome::kSuccess ? "done" : "failed";
  co_await rt::run_blocking([&] { unless_error([&] { agents::set_agent_status(*database, id, status); }); });
}

/// A squad waits for every member's `task-finished`, so not even a defect may cut the finish short. The step runs as a
/// task of its own, whose failure the runtime reports, and then leaves its result as it was.
rt::Task<> contained(rt::Task<> step) { co_await rt::spawn(std::move(step)).wait(); }

}  // namespace

rt::Task<> run_task(ipc::AppHandle& app, RunningTask task, TaskResources resources) {
  const auto slot = co_await task.registry.task_slots.acquire(task.run.cancel);
  Outcome outcome = slot ? Outcome::kCrash : Outcome::kCancelled;
  if (slot) co_await contained(attempt_work(task, outcome));

  // A task that never started has no merge to call off, and is not told that it has.
  const rt::Signal merge_cancel = slot ? task.run.cancel : rt::Signal();
  const bool succeeded = outcome == Outcome::kSuccess;
  bool merged = false;
  co_await contained(merge_work(app, task, resources.worktree_lock, succeeded, merge_cancel, merged));
  if (succeeded && !merged) outcome = Outcome::kGitConflict;

  task.registry.end_task(task.run);
  task.output.close_log();
  co_await resources.log_stored.wait();
  co_await contained(store_status(app, task.run.id, outcome));
  emit_task_finished(app.host(), task.run.id, outcome);
}

}  // namespace velmora::tasks
