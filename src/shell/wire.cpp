/*
 * Translates between the page's text messages and the shell's calls and answers. An incoming
 * message is read in two steps, open_envelope for the id and then decode_call for the JSON, so
 * that a failure in the second can still be answered under the id. Outgoing messages are JSON
 * arrays assembled as text, and the functions share no state.
 */
#include "shell/wire.hpp"

#include <glib.h>

#include <charconv>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace velmora::shell::wire {
namespace {

std::string quoted(std::string_view text) { return json_string_text(text); }

void append_base64(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  // Room for the worst case, cut back to the real length at the end: 4 bytes reserve 12 characters
  // and use 8, the close step adding the padding.
  out.resize(start + (bytes.size() / 3 + 2) * 4);
  int state = 0;
  int saved = 0;
  std::size_t end = start;
  if (!bytes.empty()) {
    end += g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, &out[end], &state,
                                &saved);
  }
  end += g_base64_encode_close(FALSE, &out[end], &state, &saved);
  out.resize(end);
}

std::string from_base64(std::string text) {
  gsize size = 0;
  // GLib's decoder requires more than one character; shorter text leaves size at 0 and gives an
  // empty result.
  if (text.size() > 1) g_base64_decode_inplace(text.data(), &size);
  text.resize(size);
  return text;
}

}  // namespace

std::optional<Envelope> open_envelope(std::string_view message) {
  std::uint64_t id = 0;
  const char* const end = message.data() + message.size();
  const auto [rest, error] = std::from_chars(message.data(), end, id);
  if (error != std::errc()) return std::nullopt;
  // For "12 {}" the id is 12 and json is " {}", a view into the message, which must therefore
  // outlive it.
  return Envelope{.id = id, .json = {rest, end}};
}

Call decode_call(std::string_view text) {
  json::value call = parse_json(text);
  Call decoded{.component = optional_text(call, "component"), .command = required_text(call, "command")};
  if (std::optional<std::string> bytes = optional_text(call, "bytes")) {
    decoded.payload = ipc::BytesPayload{from_base64(std::move(*bytes))};
  } else {
    // The subscript inserts a null for a missing key, so a call without args carries null.
    decoded.payload = std::move(call.as_object()["args"]);
  }
  return decoded;
}

std::optional<std::string> optional_text(const json::value& object, std::string_view key) {
  const json::value* member = find_member(object, key);
  if (!member || member->is_null()) return std::nullopt;
  if (!member->is_string()) throw Error("`" + std::string(key) + "` must be a string");
  return std::string(member->get_string());
}

std::string required_text(const json::value& object, std::string_view key) {
  std::optional<std::string> text = optional_text(object, key);
  if (!text) throw Error("missing required key " + std::string(key));
  return std::move(*text);
}

std::string encode_answer(std::uint64_t id, ipc::Answer answer) {
  if (!answer.ok) return concat(R"(["reject",)", std::to_string(id), ",", quoted(answer.text), "]");
  // Around the result in its own memory, so that a long one is not copied whole again.
  std::string message = ipc::result_json(std::move(answer));
  message.insert(0, concat(R"(["resolve",)", std::to_string(id), ","));
  message += ']';
  return message;
}

std::string encode_fetch(std::uint64_t id, std::string_view token) {
  return concat(R"(["fetch",)", std::to_string(id), ",", quoted(token), "]");
}

std::string encode_event(std::string_view event, const json::value& payload) {
  return concat(R"(["event",)", quoted(event), ",", to_json_text(payload), "]");
}

std::string encode_output(std::string_view event, std::string_view id, std::string_view bytes) {
  std::string message = concat(R"(["output",)", quoted(event), ",", quoted(id), ",\"");
  // The Base64 alphabet has no quote or backslash, so the text goes between the quotes without
  // escaping.
  append_base64(message, bytes);
  message += "\"]";
  return message;
}

}  // namespace velmora::shell::wire
