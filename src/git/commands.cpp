/*
 * Registers the git functions under their command names. The argument names pair with the
 * function's parameters by position, so "commitHash" fills `commit_hash`; a changed parameter list
 * has to be matched here.
 */
#include "git/commands.hpp"

#include "git/pull_request.hpp"
#include "git/queries.hpp"
#include "ipc/command_table.hpp"

namespace velmora::git {

void register_commands(ipc::CommandTable& table) {
  table.add("get_git_branch", get_git_branch, "folder");
  table.add("get_git_status", get_git_status, "folder");
  table.add("get_git_diff", get_git_diff, "folder", "rev");
  table.add("resolve_git_revision", resolve_git_revision, "folder", "rev");
  table.add("is_git_tracked", is_git_tracked, "folder", "path");
  table.add("git_checkout_time", git_checkout_time, "folder", "commitHash");

  table.add("git_commit_and_pr", git_commit_and_pr, "folder", "title");
  table.add("create_github_pr", create_github_pr, "folder", "branch", "title", "body");
}

}  // namespace velmora::git
