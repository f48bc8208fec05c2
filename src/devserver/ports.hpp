#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/tcp.hpp"

namespace velmora::devserver {

/// The ports that a preview tries, in order; the last is 0, any free one.
std::vector<std::uint16_t> candidate_ports(std::optional<std::uint16_t> preferred);

std::optional<rt::TcpListener> listen_on_first_free(const std::vector<std::uint16_t>& ports);

/// Whether anything accepts a connection on the port of 127.0.0.1 or of ::1, as a browser that opens localhost tries
/// both; a project's own dev server may listen on either alone. Waits at most `patience` for each. Blocks.
bool answers_on_loopback(std::uint16_t port, std::chrono::milliseconds patience);

}  // namespace velmora::devserver
