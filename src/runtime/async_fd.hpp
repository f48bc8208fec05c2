#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "base/unique_fd.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::rt {

/// A pipe, socket or other pollable descriptor that is waited for without holding a thread. One task uses it at a time.
class AsyncFd {
 public:
  /// Makes the descriptor non-blocking. Throws OsError.
  explicit AsyncFd(UniqueFd fd);
  AsyncFd(AsyncFd&&) noexcept;
  AsyncFd& operator=(AsyncFd&&) noexcept;
  ~AsyncFd();

  int get() const;

  /// Fire when a read (a write) would no longer block, or when the descriptor is closed.
  Signal readable();
  Signal writable();

  /// How many bytes could be read right now; 0 when the system cannot tell.
  std::size_t bytes_waiting() const;

  /// Reads what is there, waiting for the first byte. Answers 0 at the end of the stream, after a read error, and
  /// when `give_up` has fired and nothing is there: data that has arrived is always read.
  Task<std::size_t> read_some(std::span<char> buffer, Signal give_up = {});

 private:
  struct Descriptor;
  std::unique_ptr<Descriptor> descriptor_;
  unsigned reads_ = 0;
};

}  // namespace velmora::rt
