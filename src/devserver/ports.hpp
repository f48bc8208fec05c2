#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/tcp.hpp"

namespace velmora::devserver {

/// The ports that a preview tries, in order; the last is 0, any free one.
std::vector<std::uint16_t> candidate_ports(std::optional<std::uint16_t> preferred);

std::optional<rt::TcpListener> listen_on_first_free(const std::vector<std::uint16_t>& ports);

}  // namespace velmora::devserver
