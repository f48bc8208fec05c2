#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/child.hpp"
#include "runtime/task.hpp"

namespace velmora::git {

/// For a call whose output is at most shown to the user, in the user's language.
rt::Task<rt::Output> run_git(std::string folder, std::vector<std::string> args);

/// For a call whose output is parsed: git's messages stay in English.
rt::Task<rt::Output> read_git(std::string folder, std::vector<std::string> args);

/// For a call of which only the exit status matters.
rt::Task<bool> git_succeeds(std::string folder, std::vector<std::string> args);

/// The branch checked out in `folder`; empty on a detached HEAD and when git cannot tell.
rt::Task<std::string> current_branch(std::string folder);

/// The output of a call whose exit status does not matter. Throws Error with the system's text when it could not run.
rt::Output require_ran(rt::Output output);

/// require_ran() that also throws, with the program's standard error, when the call failed.
void require_success(rt::Output output);

/// False for a name that git would take for an option, or `git push` for a refspec that forces ("+main"), deletes
/// (":main") or matches many branches ("refs/heads/*").
bool is_plain_branch_name(std::string_view name);

}  // namespace velmora::git
