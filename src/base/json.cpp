#include "base/json.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>

#include "base/error.hpp"
#include "base/utf8.hpp"

namespace velmora {
namespace {

/// Builds the document from the parser's events.
class DocumentBuilder {
 public:
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  json::value release() { return stack_.release(); }

  // clang-format off
  bool on_document_begin(json::error_code&) { stack_.reset(); return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) { return true; }
  bool on_object_end(std::size_t size, json::error_code&) { stack_.push_object(size); return true; }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t size, json::error_code&) { stack_.push_array(size); return true; }
  bool on_key_part(json::string_view part, std::size_t, json::error_code&) { stack_.push_chars(part); return true; }
  bool on_key(json::string_view rest, std::size_t, json::error_code&) { stack_.push_key(rest); return true; }
  bool on_string_part(json::string_view part, std::size_t, json::error_code&) { stack_.push_chars(part); return true; }
  bool on_string(json::string_view rest, std::size_t, json::error_code&) { stack_.push_string(rest); return true; }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t number, json::string_view, json::error_code&) { stack_.push_int64(number); return true; }
  bool on_uint64(std::uint64_t number, json::string_view, json::error_code&) { stack_.push_uint64(number); return true; }
  bool on_bool(bool value, json::error_code&) { stack_.push_bool(value); return true; }
  bool on_null(json::error_code&) { stack_.push_null(); return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
  // clang-format on

  bool on_double(double number, json::string_view spelling, json::error_code&) {
    std::from_chars(spelling.begin(), spelling.end(), number);  // out of range: the parser's own value stays
    stack_.push_double(number);
    return true;
  }

 private:
  json::value_stack stack_;
};

json::error_code parse_into(std::string_view text, json::value& parsed) {
  json::parse_options options;
  options.max_depth = 128;
  json::basic_parser<DocumentBuilder> parser(options);
  json::error_code error;
  const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
  if (!error && used < text.size()) error = json::error::extra_data;
  if (!error) parsed = parser.handler().release();
  return error;
}

void write_string(std::string& out, std::string_view text) {
  out += is_valid_utf8(text) ? json::serialize(json::string_view(text))
                             : json::serialize(json::string_view(to_valid_utf8(text)));
}

void write_double(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char digits[32];
  const std::string_view spelling(digits, std::to_chars(std::begin(digits), std::end(digits), number).ptr);
  out += spelling;
  if (spelling.find_first_of(".e") == spelling.npos) out += ".0";
}

/// Turns the comma after a container's last element into the container's end.
void close(std::string& out, char bracket) {
  if (out.back() == ',') out.pop_back();
  out += bracket;
}

void write_value(std::string& out, const json::value& value) {
  if (const auto* text = value.if_string()) {
    write_string(out, *text);
  } else if (const auto* number = value.if_double()) {
    write_double(out, *number);
  } else if (const auto* array = value.if_array()) {
    out += '[';
    for (const json::value& element : *array) {
      write_value(out, element);
      out += ',';
    }
    close(out, ']');
  } else if (const auto* object = value.if_object()) {
    out += '{';
    for (const auto& member : *object) {
      write_string(out, member.key());
      out += ':';
      write_value(out, member.value());
      out += ',';
    }
    close(out, '}');
  } else {
    out += json::serialize(value);
  }
}

}  // namespace

json::value parse_json(std::string_view text) {
  json::value parsed;
  if (const json::error_code error = parse_into(text, parsed)) throw Error(error.message());
  return parsed;
}

bool try_parse_json(std::string_view text, json::value& parsed) { return !parse_into(text, parsed); }

std::string to_json_text(const json::value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace velmora
