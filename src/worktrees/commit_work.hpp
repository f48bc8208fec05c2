#pragma once

#include <optional>
#include <string>

#include "runtime/child.hpp"
#include "runtime/task.hpp"

namespace velmora::worktrees {

/// Whether the directory's `.git` file still leads to git's record of a worktree. In a directory where it does not,
/// git would act on the project's own checkout above it.
bool is_linked_worktree(const std::string& path);

/// The directory of git's record of the linked worktree at `path`, when it is one.
std::optional<std::string> worktree_record(const std::string& path);

/// Commits everything in a worktree to the branch checked out there. Answers the commit's output, or that of the step
/// that stopped it. Only after a success is it safe to remove the worktree.
rt::Task<rt::Output> commit_work(std::string worktree, std::string message);

/// commit_work() for work that is not going to be merged. Answers whether it succeeded.
rt::Task<bool> preserve_work(std::string worktree, std::string task_id);

}  // namespace velmora::worktrees
