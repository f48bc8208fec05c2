#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/unique_fd.hpp"
#include "runtime/child.hpp"
#include "runtime/command.hpp"

namespace velmora::rt {

struct TerminalSize {
  std::uint16_t rows;
  std::uint16_t cols;
};

/// The application's side of a pseudo-terminal. Reading and writing block; one thread may read while another writes.
class Pty {
 public:
  /// Throws Error.
  explicit Pty(TerminalSize size);

  /// Starts the command as the leader of a new session, with this terminal as its controlling terminal and as its
  /// three standard streams. Throws OsError.
  Child start(const Command& command) const;

  /// Answers 0 once every process on the terminal has closed it.
  std::size_t read(std::span<char> buffer) const;

  /// Waits while the terminal's input buffer is full. Throws OsError, also when nobody is left to read.
  void write(std::string_view bytes) const;

  /// Throws OsError.
  void resize(TerminalSize size) const;

 private:
  /// Waits until the terminal is ready for `events`; answers false when it has been hung up.
  bool wait_for(short events) const;

  UniqueFd master_;
};

}  // namespace velmora::rt
