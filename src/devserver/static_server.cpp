#include "devserver/static_server.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "devserver/http_request.hpp"
#include "devserver/static_files.hpp"
#include "runtime/spawn.hpp"

namespace velmora::devserver {
namespace {

/// How long a client that has its answer may go on sending before the connection is closed on it.
constexpr std::chrono::seconds kLingerTimeout(2);

struct Response {
  std::string head;
  std::string body;
};

Response method_not_allowed() {
  return {"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
}

Response with_content(std::string_view status, std::string_view type, std::string body) {
  return {concat("HTTP/1.1 ", status, "\r\nContent-Type: ", type, "\r\nContent-Length: ", std::to_string(body.size()),
                 "\r\nConnection: close\r\n\r\n"),
          std::move(body)};
}

Response forbidden() { return with_content("403 Forbidden", "text/plain", "Forbidden"); }
Response not_found() { return with_content("404 Not Found", "text/plain", "Not Found"); }

Response respond_to(const HttpRequest& request, const std::string& root) {
  if (request.misdirected) return forbidden();
  if (request.method != "GET" && request.method != "HEAD") return method_not_allowed();

  const auto file = resolve_request_path(decode_request_path(request.target), root);
  if (!file) return not_found();
  if (!is_within_root(*file, root)) return forbidden();
  auto content = unless_error([&] { return read_regular_file(*file); });
  if (!content) return not_found();

  Response response = with_content("200 OK", mime_type_for_path(*file), std::move(*content));
  if (request.method == "HEAD") response.body.clear();
  return response;
}

rt::Task<bool> send_response(rt::TcpStream& stream, Response response) {
  if (!co_await stream.write_all(response.head)) co_return false;
  co_return co_await stream.write_all(response.body);
}

rt::Task<> handle_static_request(rt::TcpStream stream, std::string root, std::uint16_t port) {
  const std::optional<HttpRequest> request = co_await read_request(stream, port);
  if (!request) co_return;
  if (co_await send_response(stream, respond_to(*request, root))) co_await stream.finish(rt::after(kLingerTimeout));
}

}  // namespace

rt::Task<> serve_static_accept_loop(rt::TcpListener listener, std::string root, rt::Signal shutdown) {
  while (auto stream = co_await listener.accept(shutdown)) {
    rt::spawn(handle_static_request(std::move(*stream), root, listener.port()));
  }
}

}  // namespace velmora::devserver
