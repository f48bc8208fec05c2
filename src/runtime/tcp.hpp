#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "runtime/async_fd.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

/// TCP on 127.0.0.1, the only address that the application listens on or connects to.
namespace velmora::rt {

/// A connection. One task uses it at a time; dropping it closes it.
class TcpStream {
 public:
  explicit TcpStream(AsyncFd socket) : socket_(std::move(socket)) {}

  /// Nothing when the connection is refused, or is not made by the time `give_up` fires.
  static Task<std::optional<TcpStream>> connect(std::uint16_t port, Signal give_up);

  /// See AsyncFd::read_some().
  Task<std::size_t> read_some(std::span<char> buffer, Signal give_up = {});

  /// Answers false when the peer has gone, which never raises SIGPIPE, or when `give_up` fires before all is sent.
  Task<bool> write_all(std::string_view bytes, Signal give_up = {});

  /// Ends the sending side and discards what the peer still sends, until it closes or `give_up` fires. Closing with
  /// unread data resets the connection instead, and the peer loses what was still on its way.
  Task<> finish(Signal give_up);

 private:
  AsyncFd socket_;
};

/// A listening socket. Dropping it frees the port.
class TcpListener {
 public:
  /// Port 0 takes any free one. Throws OsError.
  explicit TcpListener(std::uint16_t port);

  /// The port actually bound.
  std::uint16_t port() const { return port_; }

  /// The listening socket, non-blocking, for a server that runs a loop of its own.
  int fd() const { return socket_.get(); }

  /// The next connection, or nothing once `cancel` has fired. Accept errors are waited out.
  Task<std::optional<TcpStream>> accept(Signal cancel);

 private:
  AsyncFd socket_;
  std::uint16_t port_;
};

}  // namespace velmora::rt
