#pragma once

#include <optional>
#include <string>

#include "agents/registry.hpp"
#include "ipc/app_handle.hpp"
#include "runtime/task.hpp"

namespace velmora::tasks {

/// Prepares a headless task, in a worktree of its own when the folder is a git repository with a commit, and answers
/// its id as soon as its runner has been started. From then on the task reports only through events. A task that is
/// still running under the same id is cancelled. Throws Error.
rt::Task<std::string> spawn_task(ipc::AppHandle& app, agents::PtyState& registry, std::string folder,
                                 std::string prompt, std::string effort, std::string model,
                                 std::optional<std::string> squad_branch, std::optional<std::string> test_command,
                                 std::optional<std::string> provider, std::optional<std::string> task_id);

}  // namespace velmora::tasks
