/*
 * Reads a JSON text in one pass and reports its pieces to a listener, without building a document.
 * run_parser() feeds the text to Boost's parser, whose callbacks land in Handler, which joins
 * split texts and passes each event on. A listener's Error becomes a stored refusal plus an error
 * code, so that the parser stops and still tells how far it got. read_json_events() turns that
 * offset into a line and column; try_read_json_events() only answers whether it worked.
 */
#include "base/json_events.hpp"

#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/text.hpp"

namespace velmora {
namespace {

constexpr std::size_t kMaxDepth = 128;

/// Turns the many callbacks of Boost's parser into a listener's few.
class Handler {
 public:
  // Boost's parser demands these four limits of its handler; the limits of Boost's own containers
  // are used.
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  explicit Handler(JsonListener& listener) : listener_(listener) {}

  const std::optional<std::string>& refusal() const { return refusal_; }

  using Code = json::error_code;
  using Text = json::string_view;

  bool on_document_begin(Code&) { return true; }
  bool on_document_end(Code&) { return true; }
  bool on_comment_part(Text, Code&) { return true; }
  bool on_comment(Text, Code&) { return true; }
  // Ignored, because the text is parsed in one piece and on_double() therefore gets the whole
  // spelling.
  bool on_number_part(Text, Code&) { return true; }

  bool on_object_begin(Code& code) { return tell(code, &JsonListener::on_begin, json::kind::object); }
  bool on_array_begin(Code& code) { return tell(code, &JsonListener::on_begin, json::kind::array); }
  bool on_object_end(std::size_t size, Code& code) {
    return tell(code, &JsonListener::on_end, json::kind::object, size);
  }
  bool on_array_end(std::size_t size, Code& code) { return tell(code, &JsonListener::on_end, json::kind::array, size); }

  bool on_key_part(Text part, std::size_t, Code&) { return keep(part); }
  bool on_string_part(Text part, std::size_t, Code&) { return keep(part); }
  bool on_key(Text rest, std::size_t, Code& code) { return tell_text(code, &JsonListener::on_key, rest); }
  bool on_string(Text rest, std::size_t, Code& code) { return tell_text(code, &JsonListener::on_string, rest); }

  // The plain value becomes a temporary json::value at the listener's call, so a listener must
  // copy what it wants to keep.
  bool on_null(Code& code) { return tell(code, &JsonListener::on_scalar, nullptr); }
  bool on_bool(bool value, Code& code) { return tell(code, &JsonListener::on_scalar, value); }
  bool on_int64(std::int64_t number, Text, Code& code) { return tell(code, &JsonListener::on_scalar, number); }
  bool on_uint64(std::uint64_t number, Text, Code& code) { return tell(code, &JsonListener::on_scalar, number); }

  bool on_double(double number, Text spelling, Code& code) {
    // from_chars rounds correctly, so its result replaces the parser's own conversion.
    std::from_chars(spelling.begin(), spelling.end(), number);  // out of range: the parser's own value stays
    return tell(code, &JsonListener::on_scalar, number);
  }

 private:
  /// A refusal stops the parser through its error code: an exception would lose the place that it has reached.
  template <class Event, class... Values>
  bool tell(Code& code, Event event, Values... values) {
    // Only Error counts as a refusal; any other exception is not caught here.
    try {
      (listener_.*event)(values...);
      return true;
    } catch (const Error& error) {
      // The error code cannot carry the listener's words, so they are kept for run_parser().
      refusal_ = error.text();
      code = json::error::exception;
      return false;
    }
  }

  bool keep(Text part) {
    parts_.append(part.data(), part.size());
    return true;
  }

  bool tell_text(Code& code, void (JsonListener::*event)(std::string_view), Text rest) {
    // A text that came in one piece is passed on as the parser's own view, without a copy.
    if (parts_.empty()) return tell(code, event, std::string_view(rest));
    keep(rest);
    const bool accepted = tell(code, event, std::string_view(parts_));
    // Cleared only after the call, since the listener's view points into it; left filled, it would
    // run into the next text.
    parts_.clear();
    return accepted;
  }

  JsonListener& listener_;
  /// A text with escapes arrives in several parts.
  std::string parts_;
  std::optional<std::string> refusal_;
};

struct Failure {
  std::string reason;
  std::size_t offset;
};

std::optional<Failure> run_parser(std::string_view text, JsonListener& listener) {
  json::parse_options options;
  options.max_depth = kMaxDepth;
  json::basic_parser<Handler> parser(options, listener);
  json::error_code error;
  // False says that no more input follows, so a value cut off at the end is an error instead of a
  // pause.
  const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
  // The parser stops after one complete value: for "{} x" it has used 3 of 4 bytes, which is
  // reported as column 4.
  if (!error && used < text.size()) error = json::error::extra_data;
  if (!error) return std::nullopt;
  return Failure{parser.handler().refusal().value_or(error.message()), used};
}

/// Both count from 1, the column in bytes.
std::string place_after(std::string_view before) {
  // Without a line break rfind() gives npos, and adding 1 wraps it to 0, the start of the text.
  // With a break at offset 1 and a failure at offset 9, the line starts at 2 and the column is 9 -
  // 2 + 1 = 8.
  const std::size_t line_start = before.rfind('\n') + 1;
  return concat("line ", std::to_string(std::ranges::count(before, '\n') + 1), " column ",
                std::to_string(before.size() - line_start + 1));
}

}  // namespace

void read_json_events(std::string_view text, JsonListener& listener) {
  if (const auto failure = run_parser(text, listener)) {
    throw Error(concat(failure->reason, " at ", place_after(text.substr(0, failure->offset))));
  }
}

// After false the listener may already have heard the events before the failure, so what it
// gathered can be partial.
bool try_read_json_events(std::string_view text, JsonListener& listener) { return !run_parser(text, listener); }

}  // namespace velmora
