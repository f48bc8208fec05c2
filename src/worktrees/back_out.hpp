#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"
#include "worktrees/checkout.hpp"

namespace velmora::worktrees {

/// Copies those of the checkout's `files` that are regular files, keeping their relative paths, under `directory`;
/// answers how many. Blocks.
std::size_t copy_into_backup(const Checkout& checkout, const std::vector<std::string>& files,
                             const std::string& directory);

/// Whether the checkout has a merge under way.
rt::Task<bool> merge_in_progress(const Checkout& checkout);

/// The files in conflict as git left them, to tell later which of them have been edited since.
using ConflictSnapshot = std::map<std::string, std::size_t>;

rt::Task<ConflictSnapshot> snapshot_conflicts(const Checkout& checkout);

/// Backs out of a merge of `branch` into `target` that is under way in the checkout. The files in conflict that have
/// been edited since `as_git_left_them` (all that are still in conflict, without it) are first copied under
/// `backup_directory`: such an edit, the user's or the resolver's, exists nowhere else. The user's own changes
/// survive: git keeps them, or else they go to a stash. Answers the lines that tell where the copies and the stash
/// are.
rt::Task<std::vector<std::string>> back_out_of_merge(const Checkout& checkout, const std::string& branch,
                                                     const std::string& target, const std::string& backup_directory,
                                                     const std::optional<ConflictSnapshot>& as_git_left_them);

}  // namespace velmora::worktrees
