#pragma once

#include <optional>
#include <string>

#include "runtime/task.hpp"
#include "worktrees/checkout.hpp"

namespace velmora::worktrees {

/// What a merge in the user's checkout notes down before it starts and forgets once it has ended, so that a start
/// after a kill knows that the checkout holds a merge of this application's, and what it was.
struct MergeJournal {
  std::string task_id;
  std::string branch;
  std::string target;
  /// What HEAD was before the merge, and which branch the user had checked out before the target.
  std::string head_before;
  std::string branch_before;
  /// The data directory of the instance that merges; empty in a journal of an earlier release.
  std::string owner;

  /// The journal of the checkout's repository; nothing when there is none or it cannot be read.
  static rt::Task<std::optional<MergeJournal>> read(const Checkout& checkout);

  /// Throws Error when the journal cannot be written, as the merge must not run then.
  rt::Task<> write(const Checkout& checkout) const;

  static rt::Task<> forget(const Checkout& checkout);
};

}  // namespace velmora::worktrees
