/*
 * Resolves the path inside the project folder first, then hands the blocking open, check and read
 * to run_blocking. A missing file gives nothing, while one that is too big or not UTF-8 still
 * gives its change time, without text. Any other failure is thrown as an OsError.
 */
#include "workspace/dispatch_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "workspace/workspace_path.hpp"

namespace velmora::workspace {
namespace {

std::int64_t milliseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

/// One byte more than a request may have shows that the file is bigger, however it grows meanwhile.
std::optional<std::string> read_head(int fd) {
  std::string head(kMaxDispatchBytes + 1, '\0');
  std::size_t size = 0;
  while (size < head.size()) {
    const std::size_t count = read_some(fd, std::span(head).subspan(size));
    if (count == 0) break;
    size += count;
  }
  head.resize(size);
  if (size > kMaxDispatchBytes || !is_valid_utf8(head)) return std::nullopt;
  return head;
}

std::optional<DispatchFile> read_bounded(const std::string& path) {
  UniqueFd file;
  try {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here and never reach the
    // S_ISREG check that refuses it.
    file = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  } catch (const OsError& error) {
    if (error.code() == ENOENT) return std::nullopt;
    throw;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw OsError::last();
  if (!S_ISREG(status.st_mode)) throw OsError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  DispatchFile dispatch{.changed_at = milliseconds(status.st_ctim)};
  // This size only spares the read of a file already too big; read_head counts again, as the file
  // may grow after fstat.
  if (static_cast<std::uint64_t>(status.st_size) <= kMaxDispatchBytes) dispatch.text = read_head(file.get());
  return dispatch;
}

}  // namespace

rt::Task<std::optional<DispatchFile>> read_dispatch_file(std::string folder) {
  const std::string path = resolve_workspace_path(kDispatchFile, folder);
  // The lambda may hold `path` by reference, since the coroutine's frame keeps it until the
  // awaited work is done.
  co_return co_await rt::run_blocking([&] { return read_bounded(path); });
}

}  // namespace velmora::workspace
