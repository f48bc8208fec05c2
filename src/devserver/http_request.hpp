#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/task.hpp"
#include "runtime/tcp.hpp"

namespace velmora::devserver {

/// The little that the static server wants to know of a request.
struct HttpRequest {
  std::string method;
  std::string target;
  /// It may have been meant for another host. Any web page can point its own name at 127.0.0.1 (DNS rebinding) and
  /// would then be allowed to read the answer; only the Host header gives that away.
  bool misdirected = false;
};

/// The request that a client sends to the server on `port`; nothing when it sends none. The head is read whole, up to
/// a limit and a short deadline, however it arrives; its line is taken from the head's first 4096 bytes. A request
/// without a Host header counts as meant for this server only when its head is whole.
rt::Task<std::optional<HttpRequest>> read_request(rt::TcpStream& stream, std::uint16_t port);

}  // namespace velmora::devserver
