#pragma once

#include <string>

#include "ipc/app_handle.hpp"
#include "runtime/task.hpp"

namespace velmora::squads {

/// Prunes a folder's stale task worktrees, then the branches of its completed squad runs. Every failure is dropped.
rt::Task<> startup_prune_folder(ipc::AppHandle& app, std::string folder);

}  // namespace velmora::squads
