/*
 * Starts git through a single command builder and reads the outcome in a few fixed ways: raw
 * output, parsed output, a bool or a thrown Error. The caller picks between run_git() and
 * read_git() by whether the text will be parsed.
 */
#include "git/run_git.hpp"

#include "base/error.hpp"
#include "base/text.hpp"

namespace velmora::git {
namespace {

rt::Command git_command(std::string folder, std::vector<std::string> args) {
  return {.program = "git", .args = std::move(args), .directory = std::move(folder)};
}

}  // namespace

rt::Task<rt::Output> run_git(std::string folder, std::vector<std::string> args) {
  return rt::run_command(git_command(std::move(folder), std::move(args)));
}

rt::Task<rt::Output> read_git(std::string folder, std::vector<std::string> args) {
  rt::Command command = git_command(std::move(folder), std::move(args));
  // LC_ALL overrides LANG and the other LC_ variables, so the user's locale cannot change the text
  // being parsed.
  command.set_env("LC_ALL", "C");
  return rt::run_command(std::move(command));
}

rt::Task<bool> git_succeeds(std::string folder, std::vector<std::string> args) {
  const rt::Output output = co_await run_git(std::move(folder), std::move(args));
  co_return output.success();
}

rt::Task<std::string> current_branch(std::string folder) {
  // The output ends in a line break, which trim() removes; the exit status is not looked at.
  const rt::Output shown = co_await read_git(std::move(folder), {"branch", "--show-current"});
  co_return std::string(trim(shown.out));
}

rt::Output require_ran(rt::Output output) {
  if (!output.ran()) throw Error(*output.run_error);
  return output;
}

void require_success(rt::Output output) {
  // require_ran() goes first, so a git that never started is reported with the system's text
  // rather than with its standard error.
  if (!output.success()) throw Error(require_ran(std::move(output)).err);
}

bool is_plain_branch_name(std::string_view name) {
  // A colon is refused anywhere, not only in front, because "a:b" would push a to a branch named
  // b.
  return !name.starts_with('-') && !name.starts_with('+') && !contains(name, ':') && !contains(name, '*') &&
         !contains(name, '\0');
}

}  // namespace velmora::git
