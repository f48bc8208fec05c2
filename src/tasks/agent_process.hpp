#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/task.hpp"
#include "tasks/running_task.hpp"

namespace velmora::tasks {

/// Runs the task's agent once with this prompt, until it ends, is cancelled or runs into the watchdog, and forwards
/// all that it printed. Answers nothing when the program cannot be started.
rt::Task<std::optional<StepResult>> run_agent_process(const RunningTask& task, std::string prompt);

/// From `VELMORA_TASK_TIMEOUT_SECS`; 0, also for a value that is no number, means no watchdog.
std::uint64_t watchdog_seconds();

}  // namespace velmora::tasks
