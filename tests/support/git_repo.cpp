/*
 * Runs real git commands to completion for the tests, turning a failed one into an exception, and
 * builds on that a repository that has a first commit from the start.
 */
#include "support/git_repo.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"

namespace velmora::test {

std::string git_in(const std::string& folder, std::vector<std::string> args) {
  // LC_ALL=C keeps git's messages the same whatever the machine's locale.
  const rt::Output output =
      rt::block_on(rt::run_command({.program = "git", .args = args, .directory = folder, .env = {{"LC_ALL", "C"}}}));
  if (!output.success())
    throw std::runtime_error("git " + join(args, " ") + ": " + output.run_error.value_or(output.err));
  return std::string(trim_end(output.out));
}

GitRepo::GitRepo(const Sandbox& sandbox, std::string_view relative)
    : sandbox_(sandbox), path_(sandbox.make_directory(relative)) {
  git({"init"});
  // Branches and worktrees need a commit to start from.
  commit("README.md", "readme\n", "first");
}

std::string GitRepo::path(std::string_view relative) const {
  return relative.empty() ? path_ : join_path(path_, relative);
}

void GitRepo::commit(std::string_view file, std::string_view content, std::string message) const {
  write(file, content);
  git({"add", "--", std::string(file)});
  git({"commit", "-m", std::move(message)});
}

}  // namespace velmora::test
