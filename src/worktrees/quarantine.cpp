/*
 * Moves files out of a folder into a backup tree that mirrors their relative paths, and records
 * each successful move as a pair of paths. Restoring walks that record, so a file that stayed
 * where it was is not touched. Nothing is created on disk before the first move is tried.
 */
#include "worktrees/quarantine.hpp"

#include <algorithm>
#include <chrono>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"

namespace velmora::worktrees {
namespace {

std::string milliseconds_since_epoch() {
  using std::chrono::milliseconds;
  const auto now = std::chrono::floor<milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 gives 0, which keeps a minus sign out of the directory name.
  return std::to_string(std::max(now, milliseconds::zero()).count());
}

bool try_move(const std::string& from, const std::string& to) {
  return unless_error([&] {
    create_directories(parent_path(to).value_or(""));
    move_without_replacing(from, to);
  });
}

}  // namespace

Quarantine::Quarantine(const std::string& folder, const std::string& short_id)
    : backup_root_(join_path(folder, ".velmora-backup")),
      directory_(join_path(backup_root_, concat("merge-", short_id, "-", milliseconds_since_epoch()))) {}

rt::Task<> Quarantine::take_untracked(const Checkout& checkout, std::vector<std::string> files) {
  // A repository can ship such a link, to have the user's files carried wherever it likes.
  if (files.empty() || is_symbolic_link(backup_root_)) co_return;

  // With `-z` git leaves unusual names unquoted, so they can be compared exactly below. Ignored
  // files are not listed and stay put.
  std::vector<std::string> query = {"ls-files", "-z", "--others", "--exclude-standard", "--"};
  std::ranges::transform(files, std::back_inserter(query), literal_pathspec);
  const std::vector<std::string> untracked = co_await checkout.list_files(std::move(query));
  for (const std::string& file : files) {
    QuarantinedFile moved{checkout.path_of(file), join_path(directory_, file)};
    // A name given twice is recorded once, as its second move finds no source.
    if (is_one_of(file, untracked) && try_move(moved.folder_path, moved.quarantine_path)) {
      files_.push_back(std::move(moved));
    }
  }
}

void Quarantine::restore() const {
  for (const QuarantinedFile& file : files_) try_move(file.quarantine_path, file.folder_path);
}

}  // namespace velmora::worktrees
