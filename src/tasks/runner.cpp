#include "tasks/runner.hpp"

#include "agents/saved_agents.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "db/database.hpp"
#include "runtime/spawn.hpp"
#include "tasks/attempts.hpp"

namespace velmora::tasks {
namespace {

constexpr const char* kDefaultAgentRole = "agent";

constexpr std::chrono::milliseconds kStatusRetryPause(100);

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

rt::Task<std::string> agent_role(ipc::AppHandle& app, const std::string& id) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) co_return kDefaultAgentRole;
  const auto role = co_await rt::run_blocking([&] { return agents::lookup_agent_role(*database, id); });
  co_return role.value_or(kDefaultAgentRole);
}

rt::Task<bool> merge_work(ipc::AppHandle& app, const RunningTask& task, rt::AsyncLock lock, bool merge_wanted,
                          rt::Signal cancel) {
  std::string role = co_await agent_role(app, task.run.id);
  worktrees::MergeRequest request{
      .worktree = task.worktree,
      .squad_branch = task.request.squad_branch,
      .role = std::move(role),
      .merge_wanted = merge_wanted,
      .cancel = std::move(cancel),
      .worktree_lock = std::move(lock),
      .write_line = [&task](std::string line) { return task.output.write(std::move(line)); },
      .track_process = [&task](pid_t pid) { return task.track_process(pid); },
  };
  co_return co_await worktrees::merge_agent_worktree(app.host(), std::move(request));
}

struct StatusFailure {
  std::string text;
  /// The status is stored once the disk has room again.
  bool waits_for_room = false;
};

/// Stores the task's final status, trying once more after a failure; answers the error that made it give up.
rt::Task<std::optional<StatusFailure>> store_status(ipc::AppHandle& app, const std::string& id, Outcome outcome) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) co_return std::nullopt;
  const std::string status = outcome == Outcome::kSuccess ? "done" : "failed";
  std::optional<StatusFailure> failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) co_await rt::sleep_for(kStatusRetryPause);
    failure = co_await rt::run_blocking([&]() -> std::optional<StatusFailure> {
      try {
        agents::set_agent_status(*database, id, status);
        return std::nullopt;
      } catch (const db::DiskFull& full) {
        return StatusFailure{full.text(), true};
      } catch (const Error& error) {
        return StatusFailure{error.text()};
      }
    });
    if (!failure) co_return std::nullopt;
  }
  if (failure->waits_for_room) {
    db::write_when_there_is_room(*database, [id, status](db::Connection& writer) {
      writer.execute("UPDATE active_agents SET status = ?1 WHERE id = ?2", status, id);
    });
  }
  co_return failure;
}

/// A squad waits for every member's `task-finished`, so not even a defect may cut the finish short. The step runs as a
/// task of its own, whose failure the runtime reports.
rt::Task<> contained(rt::Task<> step) { co_await rt::spawn(std::move(step)).wait(); }

template <class Result>
rt::Task<Result> contained(rt::Task<Result> step, Result after_a_defect) {
  Result result = after_a_defect;
  co_await contained(
      [](rt::Task<Result>& running, Result& kept) -> rt::Task<> { kept = co_await running; }(step, result));
  co_return result;
}

}  // namespace

rt::Task<> run_task(ipc::AppHandle& app, RunningTask task, TaskResources resources) {
  const auto slot = co_await task.registry.task_slots.acquire(task.run.cancel);
  Outcome outcome = Outcome::kCancelled;
  if (slot) outcome = co_await contained(run_attempts(task), Outcome::kCrash);

  // A task that never started has no merge to call off, and is not told that it has.
  const rt::Signal merge_cancel = slot ? task.run.cancel : rt::Signal();
  const bool succeeded = outcome == Outcome::kSuccess;
  const bool merged =
      co_await contained(merge_work(app, task, resources.worktree_lock, succeeded, merge_cancel), false);
  // A kill during the merge backs out of it; one that came after the merge commit lets the task finish.
  if (succeeded && !merged) outcome = task.run.cancel.fired() ? Outcome::kCancelled : Outcome::kGitConflict;

  task.registry.end_task(task.run);
  task.output.close_log();
  co_await resources.log_stored.wait();
  // A task that the next start would find still 'working' must not have been reported done, unless its status only
  // waits for room on the disk: its work is merged, and saying otherwise would hide that. Its log is complete by now,
  // so only the pane can say why.
  const auto status_failure =
      co_await contained(store_status(app, task.run.id, outcome),
                         std::optional<StatusFailure>(StatusFailure{"the store of the status failed"}));
  if (status_failure) {
    app.host().emit_output(
        "task-output", task.run.id,
        concat("\n[VELMORA STATUS ERROR] O estado final da tarefa não pôde ser gravado: ", status_failure->text,
               status_failure->waits_for_room ? "; será gravado quando o disco tiver espaço." : "", "\n"));
    if (outcome == Outcome::kSuccess && !status_failure->waits_for_room) outcome = Outcome::kExecutionError;
  }
  emit_task_finished(app.host(), task.run.id, outcome);
}

}  // namespace velmora::tasks
