#include "worktrees/back_out.hpp"

#include <algorithm>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "runtime/spawn.hpp"

namespace velmora::worktrees {
// Copies, never moves: the abort that follows decides what stays in the checkout.
std::size_t copy_into_backup(const Checkout& checkout, const std::vector<std::string>& files,
                             const std::string& directory) {
  if (is_symbolic_link(parent_path(directory).value_or(""))) return 0;
  std::size_t copied = 0;
  for (const std::string& file : files) {
    const std::string path = checkout.path_of(file);
    // A link could make the copy read some other file.
    if (is_symbolic_link(path) || canonical_or_same(path) != path || !is_regular_file(path)) continue;
    const bool done = unless_error([&] {
      const std::string copy = join_path(directory, file);
      create_directories(parent_path(copy).value_or(""));
      write_whole_file(copy, read_whole_file(path));
    });
    if (done) ++copied;
  }
  return copied;
}

namespace {

std::optional<std::size_t> content_hash(const Checkout& checkout, const std::string& file) {
  return unless_error([&] { return std::hash<std::string>()(read_whole_file(checkout.path_of(file))); });
}

}  // namespace

rt::Task<ConflictSnapshot> snapshot_conflicts(const Checkout& checkout) {
  const std::vector<std::string> files = co_await checkout.list_files({"diff", "-z", "--name-only", "--diff-filter=U"});
  co_return co_await rt::run_blocking([&] {
    ConflictSnapshot snapshot;
    for (const std::string& file : files) snapshot[file] = content_hash(checkout, file).value_or(0);
    return snapshot;
  });
}

rt::Task<bool> merge_in_progress(const Checkout& checkout) {
  // Asks git, because `.git` is a mere file in a submodule and in a worktree of the user's.
  return checkout.git_succeeds({"rev-parse", "--quiet", "--verify", "MERGE_HEAD"});
}

rt::Task<std::vector<std::string>> back_out_of_merge(const Checkout& checkout, const std::string& branch,
                                                     const std::string& target, const std::string& backup_directory,
                                                     const std::optional<ConflictSnapshot>& as_git_left_them) {
  std::vector<std::string> lines;
  std::vector<std::string> files;
  if (as_git_left_them) {
    co_await rt::run_blocking([&] {
      for (const auto& [file, hash] : *as_git_left_them) {
        if (content_hash(checkout, file) != hash) files.push_back(file);
      }
    });
  } else {
    files = co_await checkout.list_files({"diff", "-z", "--name-only", "--diff-filter=U"});
  }
  if (!files.empty()) {
    const std::size_t copied =
        co_await rt::run_blocking([&] { return copy_into_backup(checkout, files, backup_directory); });
    if (copied > 0) {
      lines.push_back(concat("\n[VELMORA:BACKUP] ", std::to_string(copied), " arquivo(s) em conflito copiado(s) para '",
                             backup_directory, "' antes de desfazer o merge.\n"));
    }
  }

  co_await checkout.git({"merge", "--abort"});
  if (!co_await merge_in_progress(checkout)) co_return lines;
  co_await checkout.git({"reset", "--merge"});
  if (!co_await merge_in_progress(checkout)) co_return lines;

  // Git refuses both when a merged file has been edited since. The forced checkout discards that edit and every other
  // change the user has not committed, so they go to a stash first.
  co_await checkout.git({"add", "--update"});
  const std::string stash = "velmora: aborted merge of " + branch;
  if (!co_await checkout.git_succeeds({"stash", "push", "-m", stash})) co_return lines;
  co_await checkout.git({"checkout", "-f", target, "--"});
  lines.push_back("\n[VELMORA:BACKUP] Alterações locais preservadas no stash '" + stash + "'.\n");
  co_return lines;
}

}  // namespace velmora::worktrees
