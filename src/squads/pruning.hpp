#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/app_handle.hpp"
#include "runtime/task.hpp"

namespace velmora::squads {

/// Removes the folder's task worktrees that no task uses any more; answers how many.
rt::Task<std::uint64_t> prune_zombie_worktrees(ipc::AppHandle& app, std::string folder);

/// Deletes the folder's squad branches whose runs are recorded as completed, except one that is checked out; answers
/// how many.
rt::Task<std::uint64_t> prune_completed_squad_branches_body(ipc::AppHandle& app, std::string folder);

/// For each of the folders that still exists, each once however it is spelled and however many runs name it: puts
/// right what a killed application left there, then prunes its stale task worktrees and the branches of its completed
/// squad runs, in a task of its own. Every failure is dropped.
rt::Task<> startup_prune(ipc::AppHandle& app, std::vector<std::string> folders);

}  // namespace velmora::squads
