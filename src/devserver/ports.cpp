#include "devserver/ports.hpp"

#include "base/error.hpp"

namespace velmora::devserver {

std::vector<std::uint16_t> candidate_ports(std::optional<std::uint16_t> preferred) {
  return {preferred.value_or(5173), 5173, 5174, 5175, 3000, 8080, 0};
}

std::optional<rt::TcpListener> listen_on_first_free(const std::vector<std::uint16_t>& ports) {
  for (const std::uint16_t port : ports) {
    if (auto listener = unless_error([&] { return rt::TcpListener(port); })) return listener;
  }
  return std::nullopt;
}

}  // namespace velmora::devserver
