/*
 * Holds an 8 MiB file whose blocks can be handed back when the disk is full. give_up() deletes it
 * and sets given_up_; renew() then retries make() until that succeeds. mutex_ guards the flag and
 * the time of the last try.
 */
#include "db/disk_reserve.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmora::db {
namespace {

constexpr const char* kReserveName = "velmora.reserve";
constexpr off_t kReserveBytes = 8 << 20;
constexpr auto kRenewalPause = std::chrono::seconds(1);

bool has_ample_room(const std::string& directory) {
  struct statvfs disk {};
  // The bar is 4 * 8 = 32 MiB, so about 24 MiB stay free once the reserve is made.
  return ::statvfs(system_path(directory), &disk) == 0 &&
         static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >= 4ULL * kReserveBytes;
}

}  // namespace

DiskReserve::DiskReserve(std::string directory) : path_(join_path(directory, kReserveName)) {}

bool DiskReserve::make() {
  if (path_exists(path_)) return true;
  if (!has_ample_room(parent_path(path_).value_or("."))) return false;
  return unless_error([&] {
    const UniqueFd file = open_file(path_, O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Claims real blocks; merely setting the length could leave a sparse file, whose deletion
    // frees nothing.
    if (::posix_fallocate(file.get(), 0, kReserveBytes) != 0) {
      ::unlink(path_.c_str());
      throw OsError(ENOSPC);
    }
  });
}

bool DiskReserve::give_up() {
  const std::lock_guard lock(mutex_);
  // Set even when there was no file to delete, so renew() tries in that case too.
  given_up_ = true;
  return ::unlink(system_path(path_)) == 0;
}

bool DiskReserve::is_given_up() {
  const std::lock_guard lock(mutex_);
  return given_up_;
}

bool DiskReserve::renew(bool at_once) {
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (!given_up_ || (!at_once && now - last_try_ < kRenewalPause)) return false;
  last_try_ = now;
  given_up_ = !make();
  return !given_up_;
}

}  // namespace velmora::db
