#include "worktrees/ownership.hpp"

#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "runtime/instance.hpp"
#include "runtime/survivors.hpp"
#include "worktrees/commit_work.hpp"

namespace velmora::worktrees {
namespace {

constexpr const char* kOwnerFile = "velmora-owner";
/// A data directory's path, and no more: the file is the project's, which anyone may have written.
constexpr std::size_t kMaxOwnerBytes = 4096;

}  // namespace

void note_worktree_owner(const std::string& path) {
  const std::string owner = rt::own_instance();
  const auto record = worktree_record(path);
  if (owner.empty() || !record) return;
  unless_error([&] { replace_file(join_path(*record, kOwnerFile), owner); });
}

bool may_settle_worktree(const std::string& path) {
  const auto record = worktree_record(path);
  if (!record) return true;
  std::string owner;
  try {
    owner = read_regular_file(join_path(*record, kOwnerFile), kMaxOwnerBytes);
  } catch (const OsError& failure) {
    // None noted: a worktree of an earlier release. One that cannot be read may well be another's.
    if (failure.code() != ENOENT) return false;
  }
  return rt::is_ours_to_settle(owner);
}

}  // namespace velmora::worktrees
