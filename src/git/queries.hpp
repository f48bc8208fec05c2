#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"

/// Looking at a project's repository, and moving its working tree. A query that git cannot answer, as in a folder that
/// is no repository, gives an empty answer and not an error.
namespace velmora::git {

rt::Task<std::string> get_git_branch(std::string folder);

/// The porcelain lines, with their two status columns.
rt::Task<std::vector<std::string>> get_git_status(std::string folder);

/// Without `rev`: what the last commit changed or, when that is nothing, the uncommitted changes.
rt::Task<std::string> get_git_diff(std::string folder, std::optional<std::string> rev);

/// The commit that a revision such as a branch names, as its full hash; empty when it names none.
rt::Task<std::string> resolve_git_revision(std::string folder, std::string rev);

/// Whether git keeps the file `path` (absolute, or relative to `folder`) in the index, as it does with everything that
/// a checkout or a pull brought. Asks about the file that links on the way lead to, of the innermost repository that
/// holds it; false outside any. Throws Error when git cannot tell, as with a broken index.
rt::Task<bool> is_git_tracked(std::string folder, std::string path);

/// Checks out a commit or a branch.
rt::Task<> git_checkout_time(std::string folder, std::string commit_hash);

}  // namespace velmora::git
