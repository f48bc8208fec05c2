/*
 * Looks up call arguments by key and builds the error texts for the templates in the header. Those
 * call find() first, then one of the throwing refuse functions if the value is absent or of the
 * wrong type.
 */
#include "ipc/arguments.hpp"

#include "base/error.hpp"
#include "base/text.hpp"

namespace velmora::ipc {
namespace {

/// Quotes numbers only: a text in the wrong place may be a prompt or a secret, and errors are shown in a toast.
std::string describe(const json::value& value) {
  // Must precede is_number(), which also holds for doubles; otherwise 7.0 would be reported as an
  // integer.
  if (value.is_double()) return "floating point `" + to_json_text(value) + "`";
  if (value.is_number()) return "integer `" + to_json_text(value) + "`";
  return value.is_bool() ? "boolean" : std::string(json::to_string(value.kind()));
}

}  // namespace

const json::value* Arguments::find(std::string_view key) const {
  // A payload of raw bytes has no keys, so even an optional argument throws here instead of
  // counting as absent.
  const auto* payload = std::get_if<json::value>(&payload_);
  if (payload == nullptr) {
    throw Error(
        concat("command ", command_, " expected a value for key ", key, " but the IPC call used a bytes payload"));
  }
  // Null means that the key is absent: required() refuses it and optional() answers nothing.
  return find_member(*payload, key);
}

void Arguments::refuse_missing(std::string_view key) const {
  throw Error(concat("command ", command_, " missing required key ", key));
}

void Arguments::refuse_mismatch(std::string_view key, const json::value& found, std::string_view expected) const {
  // A 300 sent for an 8-bit unsigned argument reads as integer 300, expected uint8.
  throw Error(concat("invalid args `", key, "` for command `", command_, "`: invalid value: ", describe(found),
                     ", expected ", expected));
}

void Arguments::refuse_unmanaged_state(std::string_view field) const {
  throw Error(concat("state not managed for field `", field, "` on command `", command_,
                     "`. Register the state with the application before using this command."));
}

}  // namespace velmora::ipc
