#pragma once

#include <memory>
#include <set>
#include <string>

#include "base/guarded.hpp"

namespace velmora::worktrees {

/// The worktrees of the tasks that are still starting, running or finishing, which pruning must leave alone.
class LiveWorktrees {
 public:
  /// Keeps a worktree live until the last copy is dropped.
  using Claim = std::shared_ptr<void>;

  /// Taken before the worktree is created. The path's folder must be canonical, as the path guard answers it.
  Claim claim(const std::string& path);

  bool is_live(const std::string& path);

 private:
  Guarded<std::multiset<std::string>> paths_;
};

}  // namespace velmora::worktrees
