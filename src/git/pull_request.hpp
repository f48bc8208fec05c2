#pragma once

#include <string>

#include "runtime/task.hpp"

/// Handing work over to the code host, through `git push` and its client `gh`.
namespace velmora::git {

/// Commits everything under the folder, pushes the current branch and opens a pull request for it. Answers a message
/// for the user, also when there was nothing to commit or the push failed: the user interface tells those two apart
/// by the words "Nothing to commit" and "Push failed".
rt::Task<std::string> git_commit_and_pr(std::string folder, std::string title);

/// Pushes `branch` and opens a pull request for it; answers the pull request's address.
rt::Task<std::string> create_github_pr(std::string folder, std::string branch, std::string title, std::string body);

}  // namespace velmora::git
