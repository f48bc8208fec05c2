#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "runtime/signal.hpp"
#include "runtime/task.hpp"
#include "tasks/running_task.hpp"

namespace velmora::tasks {

/// Checks the agent's work with the project's test command, run without a shell and without the user's tokens. Only
/// exit code 0 within the deadline passes; a refused command, or one that cannot start, fails the gate too.
///
/// The deadline's time starts with the test command, unless `deadline_reached` is given, which then ends the test
/// instead, as a test does that must know the tree is up before the deadline comes.
rt::Task<StepResult> run_quality_gate(const RunningTask& task, std::string test_command,
                                      std::optional<rt::Signal> deadline_reached = std::nullopt,
                                      std::chrono::seconds deadline = std::chrono::seconds(180));

}  // namespace velmora::tasks
