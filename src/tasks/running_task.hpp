#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agents/registry.hpp"
#include "tasks/task_output.hpp"
#include "worktrees/merge.hpp"

namespace velmora::tasks {

/// What the user interface asked for.
struct TaskRequest {
  std::string prompt;
  std::string provider;
  std::string model;
  std::string effort;
  /// These two are kept exactly as given, even when blank.
  std::optional<std::string> squad_branch;
  std::optional<std::string> test_command;
};

/// What every step of a started task works with.
struct RunningTask {
  TaskRequest request;
  worktrees::TaskWorktree worktree;
  agents::PtyState& registry;
  agents::TaskRun run;
  TaskOutput output;

  /// Makes `pid` the process that killing, pausing and resuming the task reach, for as long as the answer is kept.
  agents::PtyState::Registration track_process(pid_t pid) const { return registry.track_task_process(run, pid); }
};

/// How one step of a task ended. All but the first are the reasons that `task-finished` reports.
enum class Outcome { kSuccess, kExecutionError, kQualityGate, kTimeout, kCancelled, kCrash, kGitConflict };

struct StepResult {
  Outcome outcome;
  /// For an execution error and a failed quality gate: what the next attempt is told about it.
  std::vector<std::string> error_lines;
};

}  // namespace velmora::tasks
