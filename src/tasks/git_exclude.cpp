#include "tasks/git_exclude.hpp"

#include <fcntl.h>

#include <algorithm>
#include <mutex>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"
#include "runtime/spawn.hpp"

namespace velmora::tasks {
namespace {

constexpr std::string_view kExcludeEntries[] = {
    ".velmora-worktrees", ".velmora-backup", "node_modules", ".next", "dist", "target", ".turbo", "build", ".velmora"};

/// Asked of git, because neither a repository's subfolder nor a linked worktree has a `.git/info` of its own.
rt::Task<std::string> find_exclude_file(const std::string& folder) {
  const rt::Output named = co_await git::read_git(folder, {"rev-parse", "--git-path", "info/exclude"});
  co_return join_path(folder, named.success() ? trim_end(named.out) : ".git/info/exclude");
}

std::string missing_entries(std::string_view content) {
  std::vector<std::string_view> present = split(content, '\n');
  std::ranges::transform(present, present.begin(), trim);
  std::string missing;
  for (const std::string_view entry : kExcludeEntries) {
    if (!is_one_of(entry, present)) missing += concat(entry, "\n");
  }
  return missing;
}

void append_missing_entries(const std::string& file) {
  // The members of a squad's phase start together, and each would find the same entries missing.
  static std::mutex one_at_a_time;
  const std::lock_guard lock(one_at_a_time);

  const std::string content = unless_error([&] { return read_whole_file(file); }).value_or("");
  std::string addition = missing_entries(content);
  if (addition.empty()) return;
  if (!content.empty() && !content.ends_with('\n')) addition.insert(0, "\n");
  create_directories(*parent_path(file));
  write_all(open_file(file, O_WRONLY | O_CREAT | O_APPEND).get(), addition);
}

}  // namespace

rt::Task<> add_exclude_entries(std::string folder) {
  const std::string file = co_await find_exclude_file(folder);
  co_await rt::run_blocking([&] { unless_error([&] { append_missing_entries(file); }); });
}

}  // namespace velmora::tasks
