#pragma once

#include <chrono>

#include "runtime/task.hpp"
#include "tasks/running_task.hpp"

namespace velmora::tasks {

/// Runs the agent, and after it the quality gate, up to four times: only an execution error and a failed gate lead to
/// another attempt, which is told what went wrong.
rt::Task<Outcome> run_attempts(const RunningTask& task);

/// The pause after a failed attempt (from 1).
std::chrono::milliseconds retry_delay(int attempt);

}  // namespace velmora::tasks
