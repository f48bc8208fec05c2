#include "devserver/static_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "devserver/http_request.hpp"
#include "devserver/static_files.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/spawn.hpp"

namespace velmora::devserver {
namespace {

/// How long a client that has its answer may go on sending before the connection is closed on it.
constexpr std::chrono::seconds kLingerTimeout(2);
/// A client that takes no part of a file for this long has gone.
constexpr std::chrono::seconds kStallTimeout(30);
/// More connections wait in the system's queue until one of these ends.
constexpr std::size_t kMaxConnections = 64;
/// A file is sent in pieces of this size, so that memory stays flat whatever its size.
constexpr std::size_t kPieceBytes = 64 * 1024;

struct Response {
  std::string head;
  std::string body;
  /// A file that follows the body, and how many of its bytes the head announced.
  UniqueFd file;
  std::uint64_t file_size = 0;
};

Response method_not_allowed() {
  return {"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
}

std::string ok_head(std::string_view status, std::string_view type, std::uint64_t size) {
  return concat("HTTP/1.1 ", status, "\r\nContent-Type: ", type, "\r\nContent-Length: ", std::to_string(size),
                "\r\nConnection: close\r\n\r\n");
}

Response with_content(std::string_view status, std::string_view type, std::string body) {
  return {ok_head(status, type, body.size()), std::move(body)};
}

Response forbidden() { return with_content("403 Forbidden", "text/plain", "Forbidden"); }
Response not_found() { return with_content("404 Not Found", "text/plain", "Not Found"); }

/// Never a pipe or a device, which would hold the connection forever.
std::optional<std::pair<UniqueFd, std::uint64_t>> open_regular_file(const std::string& path) {
  return unless_error([&] {
    UniqueFd file = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw OsError::last();
    if (!S_ISREG(status.st_mode)) throw OsError(EINVAL);
    return std::pair(std::move(file), static_cast<std::uint64_t>(status.st_size));
  });
}

Response respond_to(const HttpRequest& request, const std::string& root) {
  if (request.misdirected) return forbidden();
  if (request.method != "GET" && request.method != "HEAD") return method_not_allowed();

  const auto path = resolve_request_path(decode_request_path(request.target), root);
  if (!path) return not_found();
  if (!is_within_root(*path, root)) return forbidden();
  auto file = open_regular_file(*path);
  if (!file) return not_found();

  Response response{ok_head("200 OK", mime_type_for_path(*path), file->second)};
  if (request.method == "GET") {
    response.file = std::move(file->first);
    response.file_size = file->second;
  }
  return response;
}

/// A file that shrinks meanwhile ends the connection early, one that grows is cut to what the head announced.
rt::Task<bool> send_file(rt::TcpStream& stream, int file, std::uint64_t size) {
  std::vector<char> piece(std::min<std::uint64_t>(size, kPieceBytes));
  while (size > 0) {
    const std::size_t wanted = std::min<std::uint64_t>(size, piece.size());
    const std::size_t count = unless_error([&] { return read_some(file, {piece.data(), wanted}); }).value_or(0);
    if (count == 0) co_return false;
    if (!co_await stream.write_all({piece.data(), count}, rt::after(kStallTimeout))) co_return false;
    size -= count;
  }
  co_return true;
}

rt::Task<bool> send_response(rt::TcpStream& stream, Response response) {
  if (!co_await stream.write_all(response.head, rt::after(kStallTimeout))) co_return false;
  if (!co_await stream.write_all(response.body, rt::after(kStallTimeout))) co_return false;
  co_return !response.file || co_await send_file(stream, response.file.get(), response.file_size);
}

rt::Task<> handle_static_request(rt::TcpStream stream, std::string root, std::uint16_t port, rt::Semaphore::Permit) {
  const std::optional<HttpRequest> request = co_await read_request(stream, port);
  if (!request) co_return;
  if (co_await send_response(stream, respond_to(*request, root))) co_await stream.finish(rt::after(kLingerTimeout));
}

}  // namespace

rt::Task<> serve_static_accept_loop(rt::TcpListener listener, std::string root, rt::Signal shutdown) {
  const rt::Semaphore connections(kMaxConnections);
  while (rt::Semaphore::Permit permit = co_await connections.acquire(shutdown)) {
    auto stream = co_await listener.accept(shutdown);
    if (!stream) break;
    rt::spawn(handle_static_request(std::move(*stream), root, listener.port(), std::move(permit)));
  }
}

}  // namespace velmora::devserver
