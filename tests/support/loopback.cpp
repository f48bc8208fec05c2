/*
 * Wraps the asynchronous TCP stream in blocking calls, from connecting up to a full HTTP exchange,
 * so that a test can use them in sequence.
 */
#include "support/loopback.hpp"

#include <stdexcept>
#include <vector>

#include "base/text.hpp"
#include "runtime/spawn.hpp"
#include "support/sandbox.hpp"

namespace velmora::test {
namespace {

std::optional<rt::TcpStream> try_connect(std::uint16_t port) {
  return rt::block_on(rt::TcpStream::connect(port, rt::after(kPatience)));
}

}  // namespace

bool accepts_connections(std::uint16_t port) { return try_connect(port).has_value(); }

rt::TcpStream connect_and_send(std::uint16_t port, std::string_view bytes) {
  std::optional<rt::TcpStream> connected = try_connect(port);
  if (!connected) throw std::runtime_error("nothing accepts connections on port " + std::to_string(port));
  rt::TcpStream stream = std::move(*connected);
  rt::block_on(stream.write_all(bytes));
  return stream;
}

std::string receive_all(rt::TcpStream& stream) {
  // One deadline for the whole answer, not one per read, so a server that trickles bytes cannot
  // hold the test. A count of 0 ends the loop.
  const rt::Signal deadline = rt::after(kPatience);
  std::vector<char> buffer(65536);
  std::string bytes;
  while (const std::size_t count = rt::block_on(stream.read_some(buffer, deadline))) bytes.append(buffer.data(), count);
  return bytes;
}

std::string round_trip(std::uint16_t port, std::string_view request) {
  rt::TcpStream stream = connect_and_send(port, request);
  return receive_all(stream);
}

std::string http_get(std::uint16_t port, std::string_view target) {
  // `Connection: close` asks the server to end the stream after its answer; on a connection kept
  // open receive_all would wait for its deadline.
  return round_trip(port, concat("GET ", target, " HTTP/1.1\r\nHost: 127.0.0.1:", std::to_string(port),
                                 "\r\nConnection: close\r\n\r\n"));
}

}  // namespace velmora::test
