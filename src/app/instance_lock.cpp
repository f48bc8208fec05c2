#include "app/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmora {

std::optional<InstanceLock> InstanceLock::try_take(const std::string& data_directory) {
  UniqueFd fd;
  try {
    create_private_directories(data_directory);
    // Close-on-exec, so that a child which outlives the application cannot keep the next start out.
    fd = open_file(join_path(data_directory, "velmora.lock"), O_RDWR | O_CREAT, 0600);
  } catch (const OsError&) {
    return InstanceLock(UniqueFd());
  }
  if (TEMP_FAILURE_RETRY(::flock(fd.get(), LOCK_EX | LOCK_NB)) == 0) return InstanceLock(std::move(fd));
  if (OsError::last().code() == EWOULDBLOCK) return std::nullopt;
  // A file system without locks: better to start than never to.
  return InstanceLock(UniqueFd());
}

std::string InstanceLock::socket_path(const std::string& data_directory) {
  return join_path(data_directory, "velmora.sock");
}

}  // namespace velmora
