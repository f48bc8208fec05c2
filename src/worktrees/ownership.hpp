#pragma once

#include <string>

// Which instance of the application made a task's worktree. Several data directories (profiles) may work on one
// repository, and each must leave the others' worktrees alone while they run.
namespace velmora::worktrees {

/// Notes that this instance made the worktree at `path`, in git's record of it, which goes when the worktree goes.
/// Blocks; never fails.
void note_worktree_owner(const std::string& path);

/// Whether this instance may remove the worktree at `path`: see rt::is_ours_to_settle(). Blocks.
bool may_settle_worktree(const std::string& path);

}  // namespace velmora::worktrees
