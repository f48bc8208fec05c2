#include "worktrees/commit_work.hpp"

#include <optional>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/project_folder.hpp"
#include "git/run_git.hpp"

namespace velmora::worktrees {
namespace {

/// A repository made inside the worktree. Git would commit a pointer to it and none of its files.
rt::Task<std::optional<std::string>> find_embedded_repository(const std::string& worktree) {
  const rt::Output untracked = co_await git::read_git(worktree, {"ls-files", "-z", "--others", "--exclude-standard"});
  for (const std::string_view name : split(untracked.out, '\0')) {
    // The only directories that git lists instead of entering.
    if (name.ends_with('/')) co_return std::string(name);
  }
  co_return std::nullopt;
}

}  // namespace

std::optional<std::string> worktree_record(const std::string& path) {
  constexpr std::string_view kPrefix = "gitdir: ";
  const std::string link = try_read_text_file(join_path(path, ".git")).value_or("");
  if (!link.starts_with(kPrefix)) return std::nullopt;
  std::string record = join_path(path, trim_end(link.substr(kPrefix.size())));
  if (!is_directory(record)) return std::nullopt;
  return record;
}

bool is_linked_worktree(const std::string& path) { return worktree_record(path).has_value(); }

rt::Task<rt::Output> commit_work(std::string worktree, std::string message) {
  if (!is_linked_worktree(worktree)) co_return rt::Output{.err = "'" + worktree + "' is no longer a git worktree"};
  // Fails on a detached HEAD, where the commit would be lost with the worktree.
  const rt::Output on_branch = co_await git::run_git(worktree, {"symbolic-ref", "HEAD"});
  if (!on_branch.success()) co_return on_branch;

  git::ensure_velmora_gitignore(worktree);
  if (const auto embedded = co_await find_embedded_repository(worktree)) {
    co_return rt::Output{.err = "'" + *embedded + "' is a git repository of its own"};
  }
  // After a failed add the commit would still succeed, holding none of the work.
  const rt::Output added = co_await git::run_git(worktree, {"add", "-A"});
  if (!added.success()) co_return added;
  co_return co_await git::run_git(worktree, {"commit", "--allow-empty", "-m", message});
}

rt::Task<bool> preserve_work(std::string worktree, std::string task_id) {
  co_return (co_await commit_work(std::move(worktree), "wip: unmerged agent work (" + task_id + ")")).success();
}

}  // namespace velmora::worktrees
