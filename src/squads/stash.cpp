#include "squads/stash.hpp"

#include <unistd.h>

#include <optional>

#include "base/files.hpp"
#include "base/text.hpp"
#include "git/project_folder.hpp"
#include "git/run_git.hpp"

namespace velmora::squads {
namespace {

/// The selector of the newest entry with this message, in lines such as "stash@{0}: On main: <message>".
std::optional<std::string> find_entry(std::string_view stash_list, std::string_view message) {
  for (const std::string_view line : split_lines(stash_list)) {
    if (line.ends_with(message)) return std::string(line.substr(0, line.find(':')));
  }
  return std::nullopt;
}

/// The object name that git answers for `revision`, or nothing.
rt::Task<std::optional<std::string>> object_of(std::string project, std::vector<std::string> args) {
  const rt::Output named = co_await git::read_git(std::move(project), std::move(args));
  if (!named.success()) co_return std::nullopt;
  co_return std::string(trim(named.out));
}

/// An untracked file that the run committed meanwhile, with the same content, as the pilot's .gitignore is: git will
/// not pop the entry over it, although putting it back changes nothing. Such a file is removed first, so the pop
/// restores it; a file that differs in any way is left for the pop to refuse.
rt::Task<> clear_identical_untracked(std::string project, std::string entry) {
  const std::string untracked = entry + "^3";
  const rt::Output listed =
      co_await git::read_git(project, {"ls-tree", "-r", "-z", "--full-tree", "--name-only", untracked});
  if (!listed.success()) co_return;  // the entry holds no untracked files
  const auto top = co_await object_of(project, {"rev-parse", "--show-toplevel"});
  if (!top) co_return;
  for (const std::string_view name : split(listed.out, '\0')) {
    if (name.empty()) continue;
    const std::string path = concat(*top, "/", name);
    if (!is_regular_file(path) || is_symbolic_link(path)) continue;
    const auto stashed =
        co_await object_of(project, {"rev-parse", "--verify", "--quiet", concat(untracked, ":", name)});
    const auto committed = co_await object_of(project, {"rev-parse", "--verify", "--quiet", concat("HEAD:", name)});
    const auto working = co_await object_of(project, {"hash-object", "--", path});
    if (stashed && stashed == committed && committed == working) ::unlink(path.c_str());
  }
}

/// Pops the entry, or else undoes the conflicts that the attempt left.
rt::Task<bool> pop_entry(std::string project, std::string entry) {
  const rt::Output staged = git::require_ran(co_await git::read_git(project, {"write-tree"}));
  // The index holds somebody's unresolved conflicts: no pop can succeed, and the reset would throw their merge away.
  if (!staged.success()) co_return false;

  co_await clear_identical_untracked(project, entry);
  const rt::Output popped = git::require_ran(co_await git::run_git(project, {"stash", "pop", entry}));
  if (popped.success()) co_return true;

  co_await git::run_git(project, {"reset", "--merge"});
  // The reset also discards whatever the user staged during the run.
  co_await git::run_git(project, {"read-tree", "-m", "-u", "HEAD", std::string(trim(staged.out))});
  co_return false;
}

}  // namespace

std::string stash_marker(std::string_view run_id) { return concat("velmora-auto-stash-", run_id); }

rt::Task<bool> has_stashed_changes(std::string project, std::string run_id) {
  const rt::Output listed = co_await git::read_git(project, {"stash", "list"});
  co_return listed.success() && find_entry(listed.out, stash_marker(run_id)).has_value();
}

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
