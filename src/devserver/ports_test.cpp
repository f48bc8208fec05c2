/*
 * Checks the port order, the fallback past busy ports and the loopback probe against real sockets.
 * The system chooses the port numbers, so no test depends on a fixed port being free.
 */
#include "devserver/ports.hpp"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/error.hpp"

namespace velmora::devserver {
namespace {

TEST(Ports, ThePreferredPortComesBeforeTheUsualOnes) {
  // Only an absent preference is replaced by 5173; a given 0 is kept and comes first.
  EXPECT_THAT(candidate_ports(0), testing::ElementsAre(0, 5173, 5174, 5175, 3000, 8080, 0));
  EXPECT_EQ(candidate_ports(std::nullopt).front(), 5173);
}

TEST(Ports, BusyOnesArePassedOver) {
  const rt::TcpListener busy(0);
  // The temporary listener is destroyed at the end of this statement, which frees the port while
  // its number is kept.
  const std::uint16_t free_port = rt::TcpListener(0).port();
  EXPECT_EQ(listen_on_first_free({busy.port(), free_port, 0}).value().port(), free_port);
  // Without a final 0 there is nothing to fall back on, so one busy port gives no listener.
  EXPECT_FALSE(listen_on_first_free({busy.port()}));
}

/// A socket that listens on ::1 alone, as a dev server that took "localhost" for the IPv6 address does.
class Ipv6Listener {
 public:
  Ipv6Listener() : socket_(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int only = 1;
    ::setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 address{
        .sin6_family = AF_INET6, .sin6_port = 0, .sin6_flowinfo = 0, .sin6_addr = in6addr_loopback, .sin6_scope_id = 0};
    socklen_t size = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket_, 1) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw OsError::last();
    }
    // Binding to port 0 let the system choose; getsockname() has written the chosen port into
    // `address`, in network byte order.
    port_ = ntohs(address.sin6_port);
  }
  ~Ipv6Listener() { ::close(socket_); }
  Ipv6Listener(const Ipv6Listener&) = delete;
  Ipv6Listener& operator=(const Ipv6Listener&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_;
  std::uint16_t port_ = 0;
};

TEST(Ports, ALoopbackPortAnswersWhenAServerListensOnEitherAddress) {
  constexpr std::chrono::milliseconds kPatience(300);
  const rt::TcpListener v4(0);
  EXPECT_TRUE(answers_on_loopback(v4.port(), kPatience));
  // This listener has no IPv4 side, so the probe has to get past its failed first attempt to
  // succeed.
  const Ipv6Listener v6;
  EXPECT_TRUE(answers_on_loopback(v6.port(), kPatience));

  const std::uint16_t unused = rt::TcpListener(0).port();
  EXPECT_FALSE(answers_on_loopback(unused, kPatience));
  EXPECT_FALSE(answers_on_loopback(0, kPatience));
}

}  // namespace
}  // namespace velmora::devserver
