#include "base/json.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/serializer.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>

#include "base/json_events.hpp"
#include "base/utf8.hpp"

namespace velmora {
namespace {

class DocumentBuilder final : public JsonListener {
 public:
  explicit DocumentBuilder(json::storage_ptr storage = {}) : stack_(storage) { stack_.reset(storage); }

  json::value release() { return stack_.release(); }

  void on_begin(json::kind) override {}
  void on_key(std::string_view key) override { stack_.push_key(key); }
  void on_string(std::string_view text) override { stack_.push_string(text); }

  void on_end(json::kind container, std::size_t size) override {
    container == json::kind::object ? stack_.push_object(size) : stack_.push_array(size);
  }

  void on_scalar(const json::value& value) override {
    if (value.is_int64()) return stack_.push_int64(value.get_int64());
    if (value.is_uint64()) return stack_.push_uint64(value.get_uint64());
    if (value.is_double()) return stack_.push_double(value.get_double());
    if (value.is_bool()) return stack_.push_bool(value.get_bool());
    stack_.push_null();
  }

 private:
  json::value_stack stack_;
};

/// What a byte takes in a JSON string: two for the escapes with a letter, six for the other control characters.
std::size_t escaped_size(std::string_view text) {
  std::size_t size = 2;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20) {
      size += c == '"' || c == '\\' ? 2 : 1;
    } else {
      size += byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' ? 2 : 6;
    }
  }
  return size;
}

/// Straight into `out`, whose room is made once: a long text that is mostly escapes grows six times.
void write_valid_string(std::string& out, std::string_view text) {
  json::serializer serializer;
  serializer.reset(json::string_view(text));
  const std::size_t start = out.size();
  out.resize(start + escaped_size(text));
  out.resize(start + serializer.read(out.data() + start, out.size() - start).size());
}

void write_string(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) return write_valid_string(out, text);
  write_valid_string(out, to_valid_utf8(text));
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
  DocumentBuilder builder;
  read_json_events(text, builder);
  return builder.release();
}

bool try_parse_json(std::string_view text, json::value& parsed) { return try_parse_json(text, parsed, {}); }

bool try_parse_json(std::string_view text, json::value& parsed, json::storage_ptr storage) {
  DocumentBuilder builder(std::move(storage));
  if (!try_read_json_events(text, builder)) return false;
  parsed = builder.release();
  return true;
}

std::string to_json_text(const json::value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace velmora
