#include "worktrees/prune.hpp"

namespace velmora::worktrees {

rt::Task<std::uint64_t> prune_zombie_worktrees_body(LiveWorktrees&, std::string) { co_return 0; }

void background_worktree_prune(LiveWorktrees&, std::string) {}

}  // namespace velmora::worktrees
