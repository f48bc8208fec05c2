/*
 * Classifies characters, and trims, splits, lower-cases and rewrites UTF-8 text. What depends on
 * character boundaries steps through next_character() and previous_character(), which read
 * malformed bytes as U+FFFD, so that such bytes stay in the text as if they were ordinary
 * characters. The splitting at a separator and the replacing work on plain bytes.
 */
#include "base/text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include "base/utf8.hpp"

namespace velmora {

bool is_white_space(char32_t character) {
  if (character < 0x80) return character == ' ' || (character >= '\t' && character <= '\r');
  return u_isUWhiteSpace(static_cast<UChar32>(character));
}

bool is_alphabetic(char32_t character) { return u_isUAlphabetic(static_cast<UChar32>(character)); }

bool is_alphanumeric(char32_t character) {
  // The mask takes in the categories Nd, Nl and No, so "²" counts as well as "7".
  return is_alphabetic(character) || (U_GET_GC_MASK(static_cast<UChar32>(character)) & U_GC_N_MASK) != 0;
}

bool is_ascii(std::string_view text) {
  unsigned char bits = 0;
  for (const char c : text) bits |= c;  // no early exit, so that the loop is vectorised
  return bits < 0x80;
}

std::string_view trim_start(std::string_view text) {
  for (std::size_t next = 0; !text.empty() && is_white_space(next_character(text, next)); next = 0) {
    text.remove_prefix(next);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  // The condition moves end to the character's start before the cut, so a character of several
  // bytes goes as a whole.
  for (std::size_t end = text.size(); end > 0 && is_white_space(previous_character(text, end));) {
    text = text.substr(0, end);
  }
  return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return to_ascii_lower(text);
  std::string lower;
  icu::StringByteSink<std::string> sink(&lower, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale selects ICU's root rules: "I" becomes "i" even for a Turkish user.
  icu::CaseMap::utf8ToLower("", 0, {text.data(), static_cast<int32_t>(text.size())}, sink, nullptr, status);
  return U_SUCCESS(status) ? lower : to_ascii_lower(text);
}

std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = to_ascii_lower(c);
  return lower;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines = split(text, '\n');
  // There is at least one piece, so back() is valid even for an empty text. No LF follows the last
  // piece: it is empty for "a\n", and "b\r", with its CR kept, for "a\nb\r".
  const std::string_view unended = lines.back();
  lines.pop_back();
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  if (!unended.empty()) lines.push_back(unended);
  return lines;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!(text = trim_start(text)).empty()) {
    std::size_t end = 0;
    // end trails next by one character, so it stops before the white space that next has already
    // passed.
    for (std::size_t next = 0; next < text.size() && !is_white_space(next_character(text, next));) end = next;
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  // The search goes on behind the match and not in the inserted text, so "\n" can become "\r\n"
  // without being found again.
  for (std::size_t at; (at = text.find(from)) != text.npos; text.remove_prefix(at + from.size())) {
    replaced.append(text.substr(0, at)).append(to);
  }
  return replaced.append(text);
}

}  // namespace velmora
