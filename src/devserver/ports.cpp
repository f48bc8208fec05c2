/*
 * Picks a port to serve on and probes whether a local one is taken. Listening tries the ports in
 * order and returns the bound listener itself, not a number, so nobody can take the port in
 * between. The probe makes real connections, IPv4 first and IPv6 only if that fails.
 */
#include "devserver/ports.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include "base/error.hpp"

namespace velmora::devserver {

std::vector<std::uint16_t> candidate_ports(std::optional<std::uint16_t> preferred) {
  // A preferred port that is also a usual one appears twice: 5174 gives 5174, 5173, 5174 and so
  // on, which costs at most one more failed attempt.
  return {preferred.value_or(5173), 5173, 5174, 5175, 3000, 8080, 0};
}

std::optional<rt::TcpListener> listen_on_first_free(const std::vector<std::uint16_t>& ports) {
  for (const std::uint16_t port : ports) {
    if (auto listener = unless_error([&] { return rt::TcpListener(port); })) return listener;
  }
  return std::nullopt;
}

namespace {

/// One attempt to connect to `address`, which is closed again at once.
bool accepts(const sockaddr* address, socklen_t size, std::chrono::milliseconds patience) {
  const int socket = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  bool connected = ::connect(socket, address, size) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd waiting{.fd = socket, .events = POLLOUT, .revents = 0};
    int error = 0;
    socklen_t length = sizeof error;
    // The socket becomes writable when the connection is refused as well as when it succeeds, so
    // SO_ERROR has to tell the two apart. A poll that times out returns 0 and counts as no answer.
    connected = ::poll(&waiting, 1, static_cast<int>(patience.count())) == 1 &&
                ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(socket);
  return connected;
}

}  // namespace

bool answers_on_loopback(std::uint16_t port, std::chrono::milliseconds patience) {
  if (port == 0) return false;
  sockaddr_in v4{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  sockaddr_in6 v6{.sin6_family = AF_INET6,
                  .sin6_port = htons(port),
                  .sin6_flowinfo = 0,
                  .sin6_addr = in6addr_loopback,
                  .sin6_scope_id = 0};
  return accepts(reinterpret_cast<const sockaddr*>(&v4), sizeof v4, patience) ||
         accepts(reinterpret_cast<const sockaddr*>(&v6), sizeof v6, patience);
}

}  // namespace velmora::devserver
