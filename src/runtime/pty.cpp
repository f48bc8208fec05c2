#include "runtime/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

#include "base/error.hpp"

namespace velmora::rt {

// The master is non-blocking and waited for with poll: a blocking write to a full terminal is not woken by the end of
// the process that should have read it.
Pty::Pty(TerminalSize size) : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {
  if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
    throw Error("failed to openpty: " + OsError::last().text());
  }
  resize(size);
}

Child Pty::start(const Command& command) const {
  char device[64];
  if (const int error = ::ptsname_r(master_.get(), device, sizeof device)) throw OsError(error);
  return Child(launch(command, {.terminal = device}));
}

std::size_t Pty::read(std::span<char> buffer) const {
  while (true) {
    const ssize_t count = ::read(master_.get(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EAGAIN) return 0;  // the end of a terminal reads as EIO
    wait_for(POLLIN);
  }
}

void Pty::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t count = ::write(master_.get(), bytes.data(), bytes.size());
    if (count >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (errno != EAGAIN) {
      throw OsError::last();
    } else if (!wait_for(POLLOUT)) {
      throw OsError(EIO);
    }
  }
}

void Pty::resize(TerminalSize size) const {
  const winsize window{.ws_row = size.rows, .ws_col = size.cols};
  if (::ioctl(master_.get(), TIOCSWINSZ, &window) != 0) throw OsError::last();
}

bool Pty::wait_for(short events) const {
  pollfd watched{.fd = master_.get(), .events = events};
  return TEMP_FAILURE_RETRY(::poll(&watched, 1, -1)) > 0 && (watched.revents & POLLHUP) == 0;
}

}  // namespace velmora::rt
