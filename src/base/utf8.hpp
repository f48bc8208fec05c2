#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_valid_utf8(std::string_view bytes);

/// The length of the well-formed sequence at the start of non-empty `bytes`, or 0 when there is none.
std::size_t valid_sequence_length(std::string_view bytes);

/// The bytes as text, each invalid sequence (a maximal ill-formed subpart) replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

/// Decodes a stream that arrives in pieces. The caller appends each piece to `pending`; the call takes out all of it
/// but a character cut short by the end of the data, which waits there for the next piece.
std::string decode_utf8_stream(std::string& pending);

/// The character at `position`, which moves past it. An invalid sequence reads as U+FFFD.
char32_t next_character(std::string_view text, std::size_t& position);

/// The character that ends just before `position` (> 0), which moves to its start.
char32_t previous_character(std::string_view text, std::size_t& position);

/// The longest prefix of at most `max_bytes` that ends on a character boundary.
std::string_view truncate_bytes(std::string_view text, std::size_t max_bytes);

/// The first `max_characters` characters.
std::string_view truncate_characters(std::string_view text, std::size_t max_characters);

}  // namespace velmora
