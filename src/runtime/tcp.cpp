/*
 * Puts coroutines over loopback sockets. Writing and accepting try the system call first; when it
 * would block, they wait for readiness or for the caller's signal, whichever comes first, and go
 * round again. No wait's outcome is used directly: the code after it looks at the socket or the
 * signal anew. The helpers turn failed calls into OsError, which connect() and accept() absorb,
 * while the listener's constructor lets it through.
 */
#include "runtime/tcp.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

#include "base/error.hpp"

namespace velmora::rt {
namespace {

/// Out of descriptors, a listener stays readable; trying again at once would spin.
constexpr std::chrono::milliseconds kPauseAfterAcceptError(50);

sockaddr_in loopback_address(std::uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

sockaddr* as_generic(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

void check(int result) {
  if (result < 0) throw OsError::last();
}

AsyncFd adopt(int socket) {
  // Checked before the descriptor gets an owner, while the error code is still that of the call
  // that made the socket.
  check(socket);
  return AsyncFd(UniqueFd(socket));
}

AsyncFd new_socket() { return adopt(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

AsyncFd listen_on(std::uint16_t port) {
  AsyncFd socket = new_socket();
  // Otherwise the closed connections of an earlier server would keep its port taken for a minute.
  const int enabled = 1;
  check(::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &enabled, sizeof enabled));
  sockaddr_in address = loopback_address(port);
  check(::bind(socket.get(), as_generic(address), sizeof address));
  check(::listen(socket.get(), SOMAXCONN));
  return socket;
}

// Asks the system instead of repeating the requested port, because a request for port 0 is bound
// to a port the kernel picks.
std::uint16_t local_port(const AsyncFd& socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  check(::getsockname(socket.get(), as_generic(address), &size));
  return ntohs(address.sin_port);
}

AsyncFd begin_connecting(std::uint16_t port) {
  AsyncFd socket = new_socket();
  sockaddr_in address = loopback_address(port);
  // EINPROGRESS is no failure: the connection is still being made, and connect() waits for its
  // outcome.
  if (::connect(socket.get(), as_generic(address), sizeof address) != 0 && OsError::last_code() != EINPROGRESS) {
    throw OsError::last();
  }
  return socket;
}

bool is_connected(const AsyncFd& socket) {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  // A socket has a peer only once its connection stands, so this fails both for a refused
  // connection and for one still in progress.
  return ::getpeername(socket.get(), as_generic(peer), &size) == 0;
}

/// Nothing when no connection is waiting. Throws OsError.
std::optional<TcpStream> accept_waiting(const AsyncFd& listener) {
  const int socket = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (socket < 0 && OsError::last_code() == EAGAIN) return std::nullopt;
  // Failures other than EAGAIN arrive here as a negative number, and adopt() throws them.
  return TcpStream(adopt(socket));
}

}  // namespace

Task<std::optional<TcpStream>> TcpStream::connect(std::uint16_t port, Signal give_up) {
  std::optional<AsyncFd> socket = unless_error([&] { return begin_connecting(port); });
  if (!socket) co_return std::nullopt;
  co_await first_of({socket->writable(), give_up});
  // A refused connection also makes the socket writable, and give_up may have ended the wait, so
  // only the peer's presence tells success.
  if (!is_connected(*socket)) co_return std::nullopt;
  co_return TcpStream(std::move(*socket));
}

Task<std::size_t> TcpStream::read_some(std::span<char> buffer, Signal give_up) {
  // Not a coroutine itself: it passes on the inner task, which starts when the caller awaits it.
  return socket_.read_some(buffer, std::move(give_up));
}

Task<bool> TcpStream::write_all(std::string_view bytes, Signal give_up) {
  while (!bytes.empty()) {
    const ssize_t count = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count >= 0) {
      // The kernel may take only a part: if send() accepts 4 of 10 bytes, the next round offers
      // the remaining 6.
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (OsError::last_code() == EAGAIN && !give_up.fired()) {
      // give_up matters only when the socket has no room. If it fires during this wait, one more
      // send is tried, and another EAGAIN then ends in false.
      co_await first_of({socket_.writable(), give_up});
    } else {
      co_return false;
    }
  }
  co_return true;
}

Task<> TcpStream::finish(Signal give_up) {
  ::shutdown(socket_.get(), SHUT_WR);
  std::array<char, 4096> discarded;
  // The test of give_up also stops the loop for a peer that keeps sending, whose reads would go on
  // returning data.
  while (co_await read_some(discarded, give_up) > 0 && !give_up.fired()) {
  }
}

// The port is read from socket_, so socket_ has to stay declared before port_ in the class.
TcpListener::TcpListener(std::uint16_t port) : socket_(listen_on(port)), port_(local_port(socket_)) {}

Task<std::optional<TcpStream>> TcpListener::accept(Signal cancel) {
  while (!cancel.fired()) {
    // Carries the reason to wait out of the try block, since a handler may not contain co_await.
    Signal worth_retrying;
    try {
      if (auto stream = accept_waiting(socket_)) co_return stream;
      worth_retrying = socket_.readable();
    } catch (const OsError&) {
      worth_retrying = after(kPauseAfterAcceptError);
    }
    co_await first_of({worth_retrying, cancel});
  }
  co_return std::nullopt;
}

}  // namespace velmora::rt
