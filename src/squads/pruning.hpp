#pragma once

#include <cstdint>
#include <string>

#include "ipc/app_handle.hpp"
#include "runtime/task.hpp"

namespace velmora::squads {

/// Removes the folder's task worktrees that no task uses any more; answers how many.
rt::Task<std::uint64_t> prune_zombie_worktrees(ipc::AppHandle& app, std::string folder);

/// Deletes the folder's squad branches whose runs are recorded as completed, except one that is checked out; answers
/// how many.
rt::Task<std::uint64_t> prune_completed_squad_branches_body(ipc::AppHandle& app, std::string folder);

/// Prunes a folder's stale task worktrees, then the branches of its completed squad runs. Every failure is dropped.
rt::Task<> startup_prune_folder(ipc::AppHandle& app, std::string folder);

}  // namespace velmora::squads
