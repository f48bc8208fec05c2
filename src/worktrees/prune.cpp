#include "worktrees/prune.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "worktrees/commit_work.hpp"
#include "worktrees/ownership.hpp"

namespace velmora::worktrees {
namespace {

std::vector<std::string> listed_worktrees(std::string_view porcelain) {
  constexpr std::string_view kPrefix = "worktree ";
  std::vector<std::string> paths;
  for (const std::string_view line : split(porcelain, '\n')) {
    if (line.starts_with(kPrefix)) paths.emplace_back(line.substr(kPrefix.size()));
  }
  return paths;
}

/// Whether everything in the worktree is committed on a branch.
rt::Task<bool> has_nothing_to_lose(const std::string& worktree) {
  // The user's configuration may hide untracked files.
  const rt::Output status = co_await git::read_git(worktree, {"status", "--porcelain", "--untracked-files=normal"});
  if (!status.success() || !status.out.empty()) co_return false;
  co_return !(co_await git::current_branch(worktree)).empty();
}

/// One pass over a folder's `.velmora-worktrees`.
class WorktreePrune {
 public:
  WorktreePrune(LiveWorktrees& live, const std::string& folder)
      : live_(live), folder_(folder), root_(join_path(folder, ".velmora-worktrees")) {}

  rt::Task<std::uint64_t> run() {
    // Following a link would delete the directories wherever it points.
    if (!is_symbolic_link(root_)) {
      const rt::Output list = co_await git::read_git(folder_, {"worktree", "list", "--porcelain"});
      git_answered_ = list.success();
      if (git_answered_) {
        for (const std::string& listed : listed_worktrees(list.out)) {
          listed_.push_back(canonical_or_same(listed));
          co_await remove_registered(listed);
        }
      }
      co_await rt::run_blocking([this] { delete_leftovers(); });
    }
    co_await git::run_git(folder_, {"worktree", "prune"});
    co_return count_;
  }

 private:
  rt::Task<> remove_registered(const std::string& listed) {
    const std::string path = canonical_or_same(listed);
    if (!is_within(path, root_) || live_.is_live(path)) co_return;
    // Another instance's task, on the same repository, may be using it.
    if (!co_await rt::run_blocking([&] { return may_settle_worktree(path); })) {
      kept_.push_back(path);
      co_return;
    }

    std::vector<std::string> remove = {"worktree", "remove", "--force", listed};
    if (is_linked_worktree(path)) {
      if (co_await has_nothing_to_lose(path)) {
        std::erase(remove, "--force");
      } else if (!co_await preserve_work(path, short_id_of(path))) {
        kept_.push_back(path);
        co_return;
      }
    }
    if ((co_await git::run_git(folder_, std::move(remove))).success()) ++count_;
  }

  /// All that is still known of the task's id.
  std::string short_id_of(std::string_view worktree) const {
    return std::string(without_prefix(without_prefix(worktree, root_ + "/"), "task-"));
  }

  void delete_leftovers() {
    const auto entries = unless_error([&] { return list_directory(root_); });
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
      const std::string path = join_path(root_, entry.name);
      if (entry.type != DirectoryEntry::Type::kDirectory || must_stay(path)) continue;
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
      ++count_;
    }
  }

  bool must_stay(const std::string& directory) const {
    if (is_linked_worktree(directory)) {
      // Without git's list nobody has looked whether a worktree holds uncommitted work, and one that came after the
      // list is a task's that is just starting.
      if (!git_answered_ || !is_one_of(canonical_or_same(directory), listed_)) return true;
    }
    return live_.is_live(directory) ||
           std::ranges::any_of(kept_, [&](const std::string& path) { return is_within(path, directory); });
  }

  LiveWorktrees& live_;
  std::string folder_;
  std::string root_;
  bool git_answered_ = false;
  std::vector<std::string> listed_;
  /// The worktrees that hold the only copy of some work, or that another instance may be using.
  std::vector<std::string> kept_;
  std::uint64_t count_ = 0;
};

}  // namespace

rt::Task<std::uint64_t> prune_zombie_worktrees_body(LiveWorktrees& live, std::string folder) {
  WorktreePrune prune(live, guards::validate_path(folder));
  co_return co_await prune.run();
}

void background_worktree_prune(LiveWorktrees& live, std::string folder) {
  rt::spawn(rt::ignore_outcome(prune_zombie_worktrees_body(live, std::move(folder))));
}

}  // namespace velmora::worktrees
