#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/invoke.hpp"

// The messages between the shell and page/bridge.js.
//
// From the page, a call: its id, a blank, and {"command", "args"}. "bytes" (Base64) stands in for "args" in a call with
// a byte payload, and "component" is added in a call to the shell itself. The id stands outside the JSON so that a
// call can be rejected even when it cannot be read. Before it stands the page's secret, which the page channel checks
// and takes off.
//
// To the page, in batches (JSON arrays):
//   ["resolve", id, result]   ["reject", id, text]   ["event", name, payload]   ["output", name, id, Base64]
//   ["fetch", id, token]
// The shell numbers the batches it hands a page, 1, 2 and on; a reply to a call brings the number of the last batch
// handed over before it, a blank and its own batch, which the page reads only once it has read that one.
// Terminal output travels as Base64 because as JSON arrays of numbers it is ten times slower. A long text answer waits
// in the shell instead, and the page fetches it as it is from the application's scheme, under the token (see
// fetched_answer_path): escaped into JSON and through a script's argument it would take ten times as long.
namespace velmora::shell::wire {

struct Envelope {
  std::uint64_t id = 0;
  std::string_view json;
};

struct Call {
  /// Absent for a command of the application.
  std::optional<std::string> component;
  std::string command;
  ipc::Payload payload;
};

std::optional<Envelope> open_envelope(std::string_view message);

/// Throws Error when the text is no call.
Call decode_call(std::string_view json);

/// The text member `key` of an object; absent when it is missing or null. Throws Error when it is of another kind.
std::optional<std::string> optional_text(const boost::json::value& object, std::string_view key);
std::string required_text(const boost::json::value& object, std::string_view key);

std::string encode_answer(std::uint64_t id, ipc::Answer answer);
/// Where the page fetches a long text answer that waits under `token`.
inline constexpr std::string_view kFetchedAnswerPath = "/.velmora/answer/";

std::string encode_fetch(std::uint64_t id, std::string_view token);

std::string encode_event(std::string_view event, const boost::json::value& payload);
std::string encode_output(std::string_view event, std::string_view id, std::string_view bytes);

}  // namespace velmora::shell::wire
