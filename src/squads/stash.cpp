#include "squads/stash.hpp"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "base/files.hpp"
#include "base/text.hpp"
#include "git/project_folder.hpp"
#include "git/run_git.hpp"

namespace velmora::squads {
namespace {

std::string stash_marker(std::string_view run_id) { return concat("velmora-auto-stash-", run_id); }

/// The selector of the newest entry with this message, in lines such as "stash@{0}: On main: <message>".
std::optional<std::string> find_entry(std::string_view stash_list, std::string_view message) {
  for (const std::string_view line : split_lines(stash_list)) {
    if (line.ends_with(message)) return std::string(line.substr(0, line.find(':')));
  }
  return std::nullopt;
}

/// A file taken out of the working tree for the pop, with what it held.
using SetAside = std::vector<std::pair<std::string, std::string>>;

/// Takes out of the working tree the files that the entry holds as untracked and that are there again byte for byte,
/// which git would refuse to pop over. The `.gitignore` that the system writes into a folder without one is such a
/// file: the pilot writes it before the run stashes it, and the run's merges commit the same file. The pop puts the
/// same bytes back.
rt::Task<SetAside> set_aside_untracked_copies(std::string project, std::string entry) {
  SetAside set_aside;
  const rt::Output untracked = co_await git::read_git(project, {"ls-tree", "-r", "-z", "--name-only", entry + "^3"});
  if (!untracked.success()) co_return set_aside;  // the entry holds no untracked file
  for (std::size_t start = 0, end; (end = untracked.out.find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string name = untracked.out.substr(start, end - start);
    const std::string path = concat(project, "/", name);
    if (!is_regular_file(path)) continue;
    const rt::Output stashed = co_await git::read_git(project, {"cat-file", "blob", concat(entry, "^3:", name)});
    std::string content = read_whole_file(path);
    if (stashed.success() && stashed.out == content && std::remove(path.c_str()) == 0) {
      set_aside.emplace_back(path, std::move(content));
    }
  }
  co_return set_aside;
}

/// Pops the entry, or else undoes the conflicts that the attempt left.
rt::Task<bool> pop_entry(std::string project, std::string entry) {
  const rt::Output staged = git::require_ran(co_await git::read_git(project, {"write-tree"}));
  // The index holds somebody's unresolved conflicts: no pop can succeed, and the reset would throw their merge away.
  if (!staged.success()) co_return false;

  const SetAside set_aside = co_await set_aside_untracked_copies(project, entry);
  const rt::Output popped = git::require_ran(co_await git::run_git(project, {"stash", "pop", entry}));
  if (popped.success()) co_return true;
  for (const auto& [path, content] : set_aside) {
    if (!is_regular_file(path)) write_whole_file(path, content);
  }

  co_await git::run_git(project, {"reset", "--merge"});
  // The reset also discards whatever the user staged during the run.
  co_await git::run_git(project, {"read-tree", "-m", "-u", "HEAD", std::string(trim(staged.out))});
  co_return false;
}

}  // namespace

rt::Task<> stash_local_changes(std::string project, std::string run_id) {
  // The pilot's dispatch file is rewritten during the run, and would then be in the way of its stashed copy. An
  // excluding pathspec is no substitute: with one, git gives up half way at a nested repository without commits, and
  // deletes a project folder that is itself untracked.
  git::hide_velmora_directory(project);
  const rt::Output status = co_await git::read_git(project, {"status", "--porcelain"});
  if (!status.out.empty()) co_await git::run_git(project, {"stash", "push", "-u", "-m", stash_marker(run_id)});
}

rt::Task<bool> restore_local_changes(std::string project, std::string run_id) {
  const rt::Output listed = git::require_ran(co_await git::read_git(project, {"stash", "list"}));
  const std::optional<std::string> entry = find_entry(listed.out, stash_marker(run_id));
  if (!entry) co_return true;
  co_return co_await pop_entry(project, *entry);
}

}  // namespace velmora::squads
