/*
 * Claims a data directory through an flock on a file inside it. The lock lasts as long as the
 * descriptor, which moves into the returned InstanceLock, so the caller must keep that object for
 * as long as the claim is needed.
 */
#include "app/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "runtime/instance.hpp"

namespace velmora {

namespace {

[[noreturn]] void refuse_start(const std::string& data_directory, const OsError& reason) {
  throw Error(concat("O Velmora KRO não pode ser iniciado: a pasta de dados '", data_directory,
                     "' não pôde ser travada para este processo (", reason.text(), ")."));
}

}  // namespace

std::optional<InstanceLock> InstanceLock::try_take(const std::string& data_directory) {
  UniqueFd fd;
  try {
    create_private_directories(data_directory);
    // Close-on-exec, so that a child which outlives the application cannot keep the next start out.
    fd = open_file(join_path(data_directory, rt::kInstanceLockFile), O_RDWR | O_CREAT, 0600);
  } catch (const OsError& failure) {
    refuse_start(data_directory, failure);
  }
  // LOCK_NB answers at once when another holder exists; a call interrupted by a signal is
  // repeated.
  if (TEMP_FAILURE_RETRY(::flock(fd.get(), LOCK_EX | LOCK_NB)) == 0) return InstanceLock(std::move(fd));
  // Taken straight after flock, before another call can overwrite errno.
  const OsError failure = OsError::last();
  // Only this code means that the directory is held elsewhere; any other failure refuses the
  // start.
  if (failure.code() == EWOULDBLOCK) return std::nullopt;
  refuse_start(data_directory, failure);
}

std::string InstanceLock::socket_path(const std::string& data_directory) {
  return join_path(data_directory, "velmora.sock");
}

}  // namespace velmora
