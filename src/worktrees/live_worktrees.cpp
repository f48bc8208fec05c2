#include "worktrees/live_worktrees.hpp"

#include <algorithm>

#include "base/paths.hpp"

namespace velmora::worktrees {

LiveWorktrees::Claim LiveWorktrees::claim(const std::string& path) {
  const auto entry = paths_.with_regardless([&](auto& paths) { return paths.insert(path); });
  return {nullptr, [this, entry](void*) { paths_.with_regardless([&](auto& paths) { paths.erase(entry); }); }};
}

bool LiveWorktrees::is_live(const std::string& path) {
  // A task id with a "/" puts its worktree further down, and deleting the directory above would take it along.
  return paths_.with_regardless([&](const auto& paths) {
    return std::ranges::any_of(paths, [&](const std::string& live) { return is_within(live, path); });
  });
}

}  // namespace velmora::worktrees
