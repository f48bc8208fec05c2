#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace velmora {

/// The decimal number that the whole text spells, without blanks or "+", when it fits the type.
template <class Number>
std::optional<Number> parse_number(std::string_view text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
  if (error != std::errc() || end != text.end()) return std::nullopt;
  return number;
}

}  // namespace velmora
