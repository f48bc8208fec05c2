#include "worktrees/merge.hpp"

namespace velmora::worktrees {

rt::Task<bool> merge_agent_worktree(ipc::Host&, MergeRequest request) { co_return request.merge_wanted; }

}  // namespace velmora::worktrees
