#pragma once

#include <chrono>
#include <string>

#include "runtime/task.hpp"
#include "tasks/running_task.hpp"

namespace velmora::tasks {

/// Checks the agent's work with the project's test command, run without a shell and without the user's tokens. Only
/// exit code 0 within the deadline passes; a refused command, or one that cannot start, fails the gate too.
rt::Task<StepResult> run_quality_gate(const RunningTask& task, std::string test_command,
                                      std::chrono::seconds deadline = std::chrono::seconds(180));

}  // namespace velmora::tasks
