#pragma once

#include <cstddef>
#include <string_view>

#include "base/json.hpp"

namespace velmora {

/// Hears a JSON text piece by piece, for a reader that must see what a document loses (a repeated key) or that has no
/// use for one. A view is valid only during the call. Throwing Error refuses the text at the place reached.
class JsonListener {
 public:
  /// `container` is an object or an array; `size` counts its members or elements.
  virtual void on_begin(json::kind container) = 0;
  virtual void on_end(json::kind container, std::size_t size) = 0;

  virtual void on_key(std::string_view key) = 0;
  virtual void on_string(std::string_view text) = 0;

  /// Null, a boolean or a number.
  virtual void on_scalar(const json::value& value) = 0;

 protected:
  ~JsonListener() = default;
};

/// Reads one JSON value by the rules of parse_json(). Throws Error with the parser's or the listener's reason, followed
/// by " at line L column C".
void read_json_events(std::string_view text, JsonListener& listener);

/// Answers false instead of throwing.
bool try_read_json_events(std::string_view text, JsonListener& listener);

}  // namespace velmora
