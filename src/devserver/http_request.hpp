#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

/// A browser sends its whole head at once. A client that has not by then holds a connection for nothing.
constexpr std::chrono::seconds kHeadTimeout(5);
/// A head is read up to this size, and at least as far as its end.
constexpr std::size_t kLongestHead = 65536;

/// Whether the head has reached its closing empty line.
bool is_complete(std::string_view head);

/// The request that `head` holds, read up to its end, its limit or its deadline. `sent_all` tells that the client
/// closed its side before the deadline, so that nothing more was to come.
HttpRequest judge_request(std::string_view head, bool sent_all, std::uint16_t port);

/// The request that a client sends to the server on `port`; nothing when it sends none. The head is read whole, up to
/// a limit and a short deadline, however it arrives; its line is taken from the head's first 4096 bytes. A request
/// without a Host header counts as meant for this server only when its head is whole.
rt::Task<std::optional<HttpRequest>> read_request(rt::TcpStream& stream, std::uint16_t port);

}  // namespace velmora::devserver
