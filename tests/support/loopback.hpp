#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/tcp.hpp"

/// A blocking client for servers on 127.0.0.1.
namespace velmora::test {

bool accepts_connections(std::uint16_t port);

/// Connects and sends `bytes`. Throws when nothing listens.
rt::TcpStream connect_and_send(std::uint16_t port, std::string_view bytes);

/// Everything up to the end of the stream.
std::string receive_all(rt::TcpStream& stream);

/// Sends a request on a connection of its own and answers all that comes back.
std::string round_trip(std::uint16_t port, std::string_view request);

/// The whole answer, head included, to a well-formed GET.
std::string http_get(std::uint16_t port, std::string_view target);

}  // namespace velmora::test
