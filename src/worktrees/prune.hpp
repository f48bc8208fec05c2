#pragma once

#include <cstdint>
#include <string>

#include "runtime/task.hpp"
#include "worktrees/live_worktrees.hpp"

namespace velmora::worktrees {

/// Removes the folder's task worktrees that no task uses any more; answers how many. Throws Error only when the path
/// guard refuses the folder.
rt::Task<std::uint64_t> prune_zombie_worktrees_body(LiveWorktrees& live, std::string folder);

/// Starts the prune in the background and drops its answer.
void background_worktree_prune(LiveWorktrees& live, std::string folder);

}  // namespace velmora::worktrees
