#pragma once

#include <string>
#include <vector>

#include "runtime/child.hpp"
#include "runtime/command.hpp"
#include "runtime/task.hpp"

namespace velmora::git {

/// `git` in `folder`, with the application's own environment.
rt::Command git_command(std::string folder, std::vector<std::string> args);

/// For a call whose output is at most shown to the user, in the user's language.
rt::Task<rt::Output> run_git(std::string folder, std::vector<std::string> args);

/// For a call whose output is parsed: git's messages stay in English.
rt::Task<rt::Output> read_git(std::string folder, std::vector<std::string> args);

/// The branch checked out in `folder`; empty on a detached HEAD and when git cannot tell.
rt::Task<std::string> current_branch(std::string folder);

}  // namespace velmora::git
