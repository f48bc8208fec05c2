#pragma once

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Operations on UTF-8 text. White space and letters are meant in the Unicode sense unless a name says ASCII. A view
/// that a function answers points into its argument.
namespace velmora {

bool is_white_space(char32_t character);
bool is_alphabetic(char32_t character);
bool is_alphanumeric(char32_t character);
constexpr bool is_control(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_digit(c) || is_ascii_letter(c); }
constexpr char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_ascii(std::string_view text);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);
inline bool is_blank(std::string_view text) { return trim_start(text).empty(); }

/// Whether an optional text is there and holds anything besides white space.
inline bool has_text(const std::optional<std::string>& text) { return text && !is_blank(*text); }

/// Full Unicode lower-casing, independent of the user's locale.
std::string to_lower(std::string_view text);
std::string to_ascii_lower(std::string_view text);

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }
inline bool contains(std::string_view text, char part) { return text.find(part) != text.npos; }

template <class Texts>
bool contains_any(std::string_view text, const Texts& parts) {
  return std::any_of(std::begin(parts), std::end(parts), [&](std::string_view part) { return contains(text, part); });
}

template <class Texts>
bool starts_with_any(std::string_view text, const Texts& prefixes) {
  return std::ranges::any_of(prefixes, [&](std::string_view prefix) { return text.starts_with(prefix); });
}

template <class Texts>
bool ends_with_any(std::string_view text, const Texts& endings) {
  return std::ranges::any_of(endings, [&](std::string_view ending) { return text.ends_with(ending); });
}

template <class Texts>
bool is_one_of(std::string_view text, const Texts& choices) {
  return std::find(std::begin(choices), std::end(choices), text) != std::end(choices);
}

inline std::string_view without_prefix(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

/// Every piece between separators, empty ones included: an empty text is one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator);

/// The lines without their LF or CR LF. A final line end starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);

/// The runs of characters between white space.
std::vector<std::string_view> split_words(std::string_view text);

template <class Texts>
std::string join(const Texts& parts, std::string_view separator) {
  std::string joined;
  std::string_view before;
  for (const auto& part : parts) {
    joined.append(before).append(part);
    before = separator;
  }
  return joined;
}

/// Joins strings, views and literals, which `+` cannot mix.
template <class... Texts>
std::string concat(const Texts&... parts) {
  std::string joined;
  (joined.append(parts), ...);
  return joined;
}

/// `from` must not be empty.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace velmora
