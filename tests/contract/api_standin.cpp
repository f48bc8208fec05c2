#include "contract/api_standin.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <charconv>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace velmora::test {
namespace {

constexpr std::string_view kWriteOrder = "ESCREVA ";
constexpr std::string_view kConflictPrompt = "Resolve the git merge conflict markers";
/// How long a connection may keep quiet before its request is given up.
constexpr int kPatienceForARequestMs = 5000;
constexpr std::size_t kLongestHead = 64 * 1024;

/// What every answer reports, cache creation included.
const json::object kUsage{{"input_tokens", 100},
                          {"cache_creation_input_tokens", 400},
                          {"cache_read_input_tokens", 2000},
                          {"output_tokens", 1}};
constexpr int kOutputTokens = 37;

UniqueFd checked(int fd) {
  if (fd < 0) throw OsError(errno);
  return UniqueFd(fd);
}

/// Receives more bytes; false once the peer has closed, or has sent nothing for a while.
bool receive_more(int fd, std::string& bytes) {
  pollfd waiting{.fd = fd, .events = POLLIN};
  if (::poll(&waiting, 1, kPatienceForARequestMs) <= 0) return false;
  char buffer[16 * 1024];
  const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
  if (count <= 0) return false;
  bytes.append(buffer, count);
  return true;
}

std::size_t number_of(std::string_view text, int base = 10) {
  std::size_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number, base);
  return number;
}

/// The body of a chunked transfer, or nothing while it is incomplete.
std::optional<std::string> dechunk(std::string_view rest) {
  std::string body;
  while (true) {
    const std::size_t line_end = rest.find("\r\n");
    if (line_end == rest.npos) return std::nullopt;
    const std::size_t size = number_of(rest.substr(0, line_end), 16);
    if (rest.size() < line_end + 2 + size + 2) return std::nullopt;
    if (size == 0) return body;
    body += rest.substr(line_end + 2, size);
    rest.remove_prefix(line_end + 2 + size + 2);
  }
}

std::optional<ApiStandIn::Request> read_request(int fd) {
  std::string bytes;
  std::size_t head_end;
  while ((head_end = bytes.find("\r\n\r\n")) == bytes.npos) {
    if (bytes.size() > kLongestHead || !receive_more(fd, bytes)) return std::nullopt;
  }
  ApiStandIn::Request request;
  const std::vector<std::string_view> lines = split(std::string_view(bytes).substr(0, head_end), '\n');
  const std::vector<std::string_view> words = split(trim(lines.front()), ' ');
  if (words.size() < 2) return std::nullopt;
  request.method = words[0];
  request.target = words[1];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(':');
    if (colon == lines[i].npos) continue;
    request.headers[to_ascii_lower(trim(lines[i].substr(0, colon)))] = trim(lines[i].substr(colon + 1));
  }
  const std::size_t body_start = head_end + 4;
  if (to_ascii_lower(request.headers["transfer-encoding"]) == "chunked") {
    std::optional<std::string> body;
    while (!(body = dechunk(std::string_view(bytes).substr(body_start)))) {
      if (!receive_more(fd, bytes)) return std::nullopt;
    }
    request.body = std::move(*body);
    return request;
  }
  const std::size_t length = number_of(request.headers["content-length"]);
  while (bytes.size() < body_start + length) {
    if (!receive_more(fd, bytes)) return std::nullopt;
  }
  request.body = bytes.substr(body_start, length);
  return request;
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(sent);
  }
}

std::string response(int status, std::string_view reason, std::string_view type, std::string_view body) {
  return concat("HTTP/1.1 ", std::to_string(status), " ", reason, "\r\ncontent-type: ", type,
                "\r\ncontent-length: ", std::to_string(body.size()), "\r\nrequest-id: req_standin\r\n",
                "connection: close\r\n\r\n", body);
}

std::string error_response(int status, std::string_view reason, std::string_view type, std::string_view message) {
  const json::object body{{"type", "error"}, {"error", {{"type", type}, {"message", message}}}};
  return response(status, reason, "application/json", to_json_text(body));
}

/// One message of the conversation: a text, or a call of the Write tool.
struct Turn {
  std::string text;
  std::optional<json::object> write;
};

/// The last message of the user's side, which the CLI follows with messages of its own about the environment.
std::string last_user_message(const json::value& request) {
  const json::value* messages = find_member(request, "messages");
  if (messages == nullptr || !messages->is_array()) return "";
  const json::array& all = messages->get_array();
  for (auto message = all.rbegin(); message != all.rend(); ++message) {
    const json::value* role = find_member(*message, "role");
    if (role != nullptr && role->is_string() && role->get_string() == "user") return to_json_text(*message);
  }
  return "";
}

Turn next_turn(const json::value& request) {
  const std::string last = last_user_message(request);
  if (contains(last, "\"tool_result\"")) return {"Pronto."};
  if (contains(last, kConflictPrompt)) return {"resolvido pelo stand-in"};
  if (const std::size_t order = last.find(kWriteOrder); order != last.npos) {
    const std::vector<std::string_view> words = split(std::string_view(last).substr(order, 256), ' ');
    if (words.size() >= 3) {
      const std::string content(number_of(words[2]), 'x');
      return {"", json::object{{"file_path", words[1]}, {"content", content + "\n"}}};
    }
  }
  return {"Olá do stand-in."};
}

std::string event(std::string_view name, const json::object& data) {
  return concat("event: ", name, "\ndata: ", to_json_text(data), "\n\n");
}

std::string stream_of(const Turn& turn, std::string_view model, int number) {
  const json::object message{{"id", "msg_standin_" + std::to_string(number)},
                             {"type", "message"},
                             {"role", "assistant"},
                             {"model", model},
                             {"content", json::array()},
                             {"stop_reason", nullptr},
                             {"stop_sequence", nullptr},
                             {"usage", kUsage}};
  std::string stream = event("message_start", {{"type", "message_start"}, {"message", message}});
  if (turn.write) {
    stream += event("content_block_start",
                    {{"type", "content_block_start"},
                     {"index", 0},
                     {"content_block",
                      {{"type", "tool_use"}, {"id", "toolu_standin"}, {"name", "Write"}, {"input", json::object()}}}});
    stream += event("content_block_delta",
                    {{"type", "content_block_delta"},
                     {"index", 0},
                     {"delta", {{"type", "input_json_delta"}, {"partial_json", to_json_text(*turn.write)}}}});
  } else {
    stream +=
        event("content_block_start",
              {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    stream += event(
        "content_block_delta",
        {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", turn.text}}}});
  }
  stream += event("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}});
  stream += event("message_delta",
                  {{"type", "message_delta"},
                   {"delta", {{"stop_reason", turn.write ? "tool_use" : "end_turn"}, {"stop_sequence", nullptr}}},
                   {"usage", {{"output_tokens", kOutputTokens}}}});
  return stream + event("message_stop", {{"type", "message_stop"}});
}

std::string whole_message(const Turn& turn, std::string_view model) {
  json::object usage = kUsage;
  usage["output_tokens"] = kOutputTokens;
  const json::object message{{"id", "msg_standin"},
                             {"type", "message"},
                             {"role", "assistant"},
                             {"model", model},
                             {"content", json::array{json::object{{"type", "text"}, {"text", turn.text}}}},
                             {"stop_reason", "end_turn"},
                             {"stop_sequence", nullptr},
                             {"usage", usage}};
  return response(200, "OK", "application/json", to_json_text(message));
}

}  // namespace

ApiStandIn::ApiStandIn() {
  listener_ = checked(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw OsError(errno);
  if (::listen(listener_.get(), 64) != 0) throw OsError(errno);
  socklen_t size = sizeof address;
  ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) throw OsError(errno);
  wake_read_ = UniqueFd(wake[0]);
  wake_write_ = UniqueFd(wake[1]);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ApiStandIn::~ApiStandIn() {
  (void)!::write(wake_write_.get(), "x", 1);
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
}

std::string ApiStandIn::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<ApiStandIn::Request> ApiStandIn::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void ApiStandIn::accept_loop() {
  while (true) {
    pollfd waiting[] = {{.fd = listener_.get(), .events = POLLIN}, {.fd = wake_read_.get(), .events = POLLIN}};
    if (::poll(waiting, 2, -1) < 0 && errno != EINTR) return;
    if (waiting[1].revents != 0) return;
    if (waiting[0].revents == 0) continue;
    const int connection = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    connections_.emplace_back([this, connection] { serve(UniqueFd(connection)); });
  }
}

void ApiStandIn::serve(UniqueFd connection) {
  std::optional<Request> request = read_request(connection.get());
  if (!request) return;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(*request);
  }
  send_all(connection.get(), answer(*request));
  ::shutdown(connection.get(), SHUT_WR);
}

std::string ApiStandIn::answer(const Request& request) {
  if (request.method != "POST" || !request.target.starts_with("/v1/messages")) {
    return error_response(404, "Not Found", "not_found_error", "Not found");
  }
  if (request.target.starts_with("/v1/messages/count_tokens")) {
    return response(200, "OK", "application/json", R"({"input_tokens":100})");
  }
  if (before_answer) before_answer(request);
  if (refusing_) return error_response(401, "Unauthorized", "authentication_error", "invalid x-api-key");
  json::value body;
  if (!try_parse_json(request.body, body)) return error_response(400, "Bad Request", "invalid_request_error", "JSON");
  const Turn turn = next_turn(body);
  const json::value* model = find_member(body, "model");
  const std::string_view model_name = model && model->is_string() ? std::string_view(model->get_string()) : "";
  const json::value* stream = find_member(body, "stream");
  if (!stream || !stream->is_bool() || !stream->get_bool()) return whole_message(turn, model_name);
  static std::atomic<int> messages = 0;
  return response(200, "OK", "text/event-stream", stream_of(turn, model_name, ++messages));
}

}  // namespace velmora::test
