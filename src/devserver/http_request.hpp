#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace velmora::devserver
