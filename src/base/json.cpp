#include "base/json.hpp"

#include <array>
#include <bit>
#include <boost/json/serialize.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

/// How each byte is written in a JSON string: itself, or the escape of a quote, a backslash or a control character,
/// with a letter where JSON has one. Each spelling is padded to eight bytes, so that it is copied in one go.
struct Spellings {
  std::array<std::array<char, 8>, 256> of{};
  std::array<std::uint8_t, 256> length{};

  Spellings() {
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const char unicode[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      const char itself = static_cast<char>(byte);
      spell(byte, byte < 0x20 ? std::string_view(unicode, 6) : std::string_view(&itself, 1));
    }
    for (const auto& [byte, letter] :
         {std::pair{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}}) {
      const char escape[] = {'\\', letter};
      spell(static_cast<unsigned char>(byte), std::string_view(escape, 2));
    }
  }

  void spell(std::size_t byte, std::string_view spelling) {
    std::copy(spelling.begin(), spelling.end(), of[byte].begin());
    length[byte] = static_cast<std::uint8_t>(spelling.size());
  }
};

const Spellings& spellings() {
  static const Spellings table;
  return table;
}

#ifdef __SSE2__
constexpr std::size_t kBlock = 16;

/// A bit for each of the sixteen bytes at `bytes` that needs an escape: a control character, a quote or a backslash.
unsigned escape_mask(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, last_control), last_control);
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}

void copy_block(char* to, const char* from) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
#else
constexpr std::size_t kBlock = 0;
#endif

/// How long the text is in a JSON string, without its quotes.
std::size_t escaped_length(std::string_view text, const Spellings& table) {
  std::size_t size = text.size();
  std::size_t counted = 0;
#ifdef __SSE2__
  for (; text.size() - counted >= kBlock; counted += kBlock) {
    for (unsigned mask = escape_mask(text.data() + counted); mask != 0; mask &= mask - 1) {
      size += table.length[static_cast<unsigned char>(text[counted + std::countr_zero(mask)])] - 1;
    }
  }
#endif
  for (; counted < text.size(); ++counted) size += table.length[static_cast<unsigned char>(text[counted])] - 1;
  return size;
}

/// Straight into `out`, whose room is made once: the runs between escapes sixteen bytes at a time, the rest each byte
/// by its spelling, without a branch.
void write_valid_string(std::string& out, std::string_view text) {
  const Spellings& table = spellings();
  const std::size_t size = escaped_length(text, table) + 2;
  const std::size_t start = out.size();
  // With room for the padding of the last spelling.
  out.resize(start + size + 8);
  char* write = out.data() + start;
  *write++ = '"';
  const auto put = [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    std::memcpy(write, table.of[byte].data(), 8);
    write += table.length[byte];
  };
  const char* read = text.data();
  const char* const end = read + text.size();
#ifdef __SSE2__
  // What is left to write is never shorter than what is left to read, so a whole block always fits.
  while (static_cast<std::size_t>(end - read) >= kBlock) {
    const unsigned mask = escape_mask(read);
    copy_block(write, read);
    const auto run = mask == 0 ? kBlock : static_cast<std::size_t>(std::countr_zero(mask));
    write += run;
    read += run;
    if (mask != 0) put(*read++);
  }
#endif
  while (read < end) put(*read++);
  *write = '"';
  out.resize(start + size);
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

std::string json_string_text(std::string_view text) {
  std::string out;
  write_string(out, text);
  return out;
}

void append_json_string(std::string& out, std::string_view text) { write_string(out, text); }

void append_valid_json_string(std::string& out, std::string_view text) { write_valid_string(out, text); }

}  // namespace velmora
