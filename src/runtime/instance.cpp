#include "runtime/instance.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "runtime/survivors.hpp"

namespace velmora::rt {

bool may_be_running(const std::string& owner) {
  UniqueFd lock;
  try {
    // The owner is named in the project, which anyone may have written: the path may lead to a pipe.
    lock = open_file(join_path(owner, kInstanceLockFile), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  } catch (const OsError& failure) {
    // No lock file, no instance: a running one keeps its lock where it made it.
    return failure.code() != ENOENT && failure.code() != ENOTDIR;
  }
  // Shared and only for a moment, so that it never stands in a starting instance's way for long.
  if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0) return false;
  return true;
}

bool is_ours_to_settle(const std::string& owner) {
  return owner.empty() || owner == own_instance() || !may_be_running(owner);
}

}  // namespace velmora::rt
