#include "base/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

struct Sequence {
  enum Kind { kValid, kInvalid, kCutShort } kind;
  std::size_t length;
  char32_t character = kReplacementCharacter;
};

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

/// Reads the sequence at the start of non-empty `bytes`, by the Unicode standard's table of well-formed sequences.
Sequence read_sequence(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Sequence::kValid, 1, lead};
  if (lead < 0xC2 || lead > 0xF4) return {Sequence::kInvalid, 1};

  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {Sequence::kCutShort, i};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < low || byte > high) return {Sequence::kInvalid, i};
    character = (character << 6) | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Sequence::kValid, length, character};
}

/// As the public one. Only answers, so that a long text is checked fast: read_sequence() says what is wrong.
std::size_t valid_sequence_length(const unsigned char* bytes, std::size_t size) {
  const unsigned char lead = bytes[0];
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 4;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  if (lead < 0xE0) {
    length = 2;
  } else if (lead < 0xF0) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else {
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  }
  if (size < length || bytes[1] < low || bytes[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(static_cast<char>(bytes[i]))) return 0;
  }
  return length;
}

std::size_t valid_prefix_length(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t position = 0;
  while (position < size) {
    // Eight bytes at a time up to the first that is not ASCII, which is the lowest on a little-endian machine.
    std::uint64_t word = 0;
    if (std::endian::native == std::endian::little && size - position >= sizeof word) {
      std::memcpy(&word, bytes + position, sizeof word);
      const std::uint64_t high = word & 0x8080808080808080;
      position += high == 0 ? sizeof word : static_cast<std::size_t>(std::countr_zero(high)) / 8;
      if (high == 0) continue;
    }
    const unsigned char lead = bytes[position];
    if (lead < 0x80) {
      ++position;
      continue;
    }
    // The two-byte characters of the Latin alphabets, the most common by far, first.
    if (lead >= 0xC2 && lead < 0xE0 && size - position >= 2 &&
        is_continuation(static_cast<char>(bytes[position + 1]))) {
      position += 2;
      continue;
    }
    const std::size_t length = valid_sequence_length(bytes + position, size - position);
    if (length == 0) break;
    position += length;
  }
  return position;
}

constexpr std::string_view kReplacementText = "\uFFFD";

/// Appends the decoded bytes to `text`; answers the length of a character cut short at their end.
std::size_t decode_into(std::string& text, std::string_view bytes) {
  while (true) {
    const std::size_t valid = valid_prefix_length(bytes);
    text.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (bytes.empty()) return 0;
    const Sequence broken = read_sequence(bytes);
    if (broken.kind == Sequence::kCutShort) return broken.length;
    text.append(kReplacementText);
    bytes.remove_prefix(broken.length);
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return valid_prefix_length(bytes) == bytes.size(); }

std::size_t valid_sequence_length(std::string_view bytes) {
  return valid_sequence_length(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string text;
  if (decode_into(text, bytes) > 0) text.append(kReplacementText);
  return text;
}

std::string decode_utf8_stream(std::string& pending) {
  std::string text;
  pending.erase(0, pending.size() - decode_into(text, pending));
  return text;
}

char32_t next_character(std::string_view text, std::size_t& position) {
  const Sequence sequence = read_sequence(text.substr(position));
  position += sequence.length;
  return sequence.character;
}

char32_t previous_character(std::string_view text, std::size_t& position) {
  std::size_t start = position - 1;
  while (start > 0 && position - start < 4 && is_continuation(text[start])) --start;
  const Sequence sequence = read_sequence(text.substr(start, position - start));
  if (start + sequence.length != position) {
    --position;
    return kReplacementCharacter;
  }
  position = start;
  return sequence.character;
}

std::string_view truncate_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  while (max_bytes > 0 && is_continuation(text[max_bytes])) --max_bytes;
  return text.substr(0, max_bytes);
}

std::string_view truncate_characters(std::string_view text, std::size_t max_characters) {
  std::size_t end = 0;
  for (; max_characters > 0 && end < text.size(); --max_characters) next_character(text, end);
  return text.substr(0, end);
}

}  // namespace velmora
