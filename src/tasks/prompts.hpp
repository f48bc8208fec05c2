#pragma once

#include <string>
#include <vector>

#include "tasks/running_task.hpp"

namespace velmora::tasks {

/// From this attempt on, the agent is asked to fix the failure instead of to do the task again.
inline constexpr int kFirstBugFixAttempt = 3;

/// The whole prompt of an attempt (from 1): the user's own, then the auto-heal prompt, then the bug-fix agent's, each
/// followed by the style directives and the order never to wait for an answer.
std::string attempt_prompt(const TaskRequest& request, int attempt, const std::vector<std::string>& error_lines);

}  // namespace velmora::tasks
