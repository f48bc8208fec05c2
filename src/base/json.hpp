#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

namespace velmora {

namespace json = boost::json;

/// Parses one JSON value, nested at most 128 deep, with correctly rounded fractions (Boost's own conversion can be
/// off in the last digit). Of two equal keys the last counts. Throws Error with the reason, its line and column.
json::value parse_json(std::string_view text);

/// parse_json() for input that is often not JSON; answers false instead of throwing.
bool try_parse_json(std::string_view text, json::value& parsed);

/// try_parse_json() into `storage`, such as a monotonic resource for a value that lives briefly.
bool try_parse_json(std::string_view text, json::value& parsed, json::storage_ptr storage);

/// The member under `key`; null when the value is no object or has no such member.
inline const json::value* find_member(const json::value& value, std::string_view key) {
  return value.is_object() ? value.get_object().if_contains(key) : nullptr;
}

/// Compact JSON with fractions in their shortest form (0.42, 3.0). A number that is not finite is written as null,
/// and invalid UTF-8 in a string as U+FFFD, so that the text is always valid.
std::string to_json_text(const json::value& value);

/// As to_json_text() of the text as a JSON string, without copying it into one first.
std::string json_string_text(std::string_view text);
void append_json_string(std::string& out, std::string_view text);
/// For a text that is known to be valid UTF-8, which it does not check again.
void append_valid_json_string(std::string& out, std::string_view text);

}  // namespace velmora
