#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/task.hpp"
#include "worktrees/checkout.hpp"
#include "worktrees/merge.hpp"

namespace velmora::worktrees {

struct Resolution {
  /// Every file was settled and the merge is committed.
  bool resolved = false;
  std::vector<std::string> conflicting_files;
};

/// Tries to finish the half-done merge of the request's branch into `target`, one file at a time, asking the `claude`
/// CLI about each file that has conflict markers. The first failure leaves the merge for the caller to abort.
rt::Task<Resolution> resolve_merge_conflicts(const MergeRequest& request, const Checkout& checkout, std::string target);

/// The file's text in the agent's answer about `conflicted`: agents wrap it in a Markdown fence even when told not to.
std::string_view without_fence(std::string_view answer, std::string_view conflicted);

}  // namespace velmora::worktrees
