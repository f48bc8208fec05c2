#include "devserver/http_request.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::devserver {
namespace {

/// The request line is taken from this much of the head.
constexpr std::size_t kRequestLineBytes = 4096;
constexpr std::uint16_t kDefaultHttpPort = 80;

HttpRequest parse_request_line(std::string_view bytes) {
  const std::string line = to_valid_utf8(bytes.substr(0, bytes.find('\n')));
  const std::vector<std::string_view> words = split_words(line);
  return {.method = std::string(words.empty() ? "" : words[0]),
          .target = std::string(words.size() < 2 ? "/" : words[1])};
}

/// The lower-cased values of the Host headers.
std::vector<std::string> named_hosts(std::string_view head) {
  constexpr std::string_view kHost = "host:";
  std::vector<std::string> hosts;
  for (const std::string_view line : split_lines(head)) {
    if (line.empty()) break;
    if (to_ascii_lower(line.substr(0, kHost.size())) == kHost) {
      hosts.push_back(to_ascii_lower(trim(line.substr(kHost.size()))));
    }
  }
  return hosts;
}

bool names_this_server(const std::string& host, std::uint16_t port) {
  const std::string with_port = contains(host, ':') ? host : host + ':' + std::to_string(kDefaultHttpPort);
  const std::string own_port = std::to_string(port);
  return with_port == "127.0.0.1:" + own_port || with_port == "localhost:" + own_port;
}

bool is_misdirected(std::string_view head, std::uint16_t port) {
  const std::vector<std::string> hosts = named_hosts(head);
  if (hosts.empty()) return head.size() >= kLongestHead;
  return !std::ranges::all_of(hosts, [&](const std::string& host) { return names_this_server(host, port); });
}

}  // namespace

bool is_complete(std::string_view head) { return contains(head, "\n\r\n") || contains(head, "\n\n"); }

HttpRequest judge_request(std::string_view head, bool sent_all, std::uint16_t port) {
  HttpRequest request = parse_request_line(head.substr(0, kRequestLineBytes));
  // Only a whole head tells whom the request is for: the rest of one cut short could still name another host.
  const bool whole = sent_all || is_complete(head) || head.size() >= kLongestHead;
  request.misdirected = !whole || is_misdirected(head, port);
  return request;
}

}  // namespace velmora::devserver
