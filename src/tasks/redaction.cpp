#include "tasks/redaction.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::tasks {
namespace {

struct Rule {
  std::string_view prefix;
  std::size_t min_body_bytes;
};

/// Applied in this order, so that a longer prefix goes before one that it contains.
constexpr Rule kRules[] = {
    {"sk-ant-", 20},         {"sk-", 20},        {"ghp_", 15}, {"github_pat_", 20}, {"Bearer eyJ", 20},
    {"sb_publishable_", 15}, {"sb_secret_", 15}, {"eyJ", 25},
};
/// Every rule's prefix contains one of these. Each is looked for by a byte of it that is rare in text, `anchor`.
struct Hint {
  std::string_view text;
  std::size_t anchor;
};
constexpr Hint kHints[] = {{"sk-", 2}, {"ghp_", 3}, {"github_pat_", 6}, {"Bearer ", 0}, {"sb_", 2}, {"eyJ", 2}};
constexpr std::string_view kReplacement = "[REDACTED_SECRET]";
constexpr std::size_t kLongestSecret = 8192;

bool is_terminator(char32_t c) {
  return is_white_space(c) || (c < 0x80 && contains("\"&'),;<>?]`}", static_cast<char>(c)));
}

/// Agents run with colours forced on, and the "m" that closes a colour sequence is no letter on the screen.
bool ends_with_colour_sequence(std::string_view text) {
  if (!text.ends_with('m')) return false;
  text.remove_suffix(1);
  return text.substr(0, text.find_last_not_of("0123456789;") + 1).ends_with("\x1b[");
}

bool starts_token(std::string_view text, std::size_t at) {
  if (at == 0 || ends_with_colour_sequence(text.substr(0, at))) return true;
  const char32_t before = previous_character(text, at);
  return !is_alphanumeric(before) && before != '_';
}

/// The next place from `from` on where `prefix` starts a token.
std::size_t find_token(std::string_view text, std::string_view prefix, std::size_t from) {
  std::size_t at = text.find(prefix, from);
  while (at != text.npos && !starts_token(text, at)) at = text.find(prefix, at + prefix.size());
  return at;
}

std::size_t end_of_body(std::string_view text, std::size_t start) {
  std::size_t end = start;
  for (std::size_t next = start; next < text.size() && !is_terminator(next_character(text, next));) end = next;
  return end;
}

/// Where the last run of body characters starts; the text's size when it ends with a terminator.
std::size_t start_of_last_word(std::string_view text) {
  std::size_t start = text.size();
  for (std::size_t before = start; before > 0 && !is_terminator(previous_character(text, before));) start = before;
  return start;
}

std::string apply_rule(std::string_view text, const Rule& rule) {
  std::string redacted;
  std::size_t copied = 0;
  for (std::size_t at = 0; (at = find_token(text, rule.prefix, at)) != text.npos;) {
    const std::size_t body = at + rule.prefix.size();
    const std::size_t end = end_of_body(text, body);
    if (end - body < rule.min_body_bytes) {
      at = body;
      continue;
    }
    redacted.append(text.substr(copied, at - copied)).append(kReplacement);
    at = copied = end;
  }
  redacted.append(text.substr(copied));
  return redacted;
}

bool ends_with_part_of(std::string_view text, std::string_view prefix) {
  for (; !prefix.empty(); prefix.remove_suffix(1)) {
    if (text.ends_with(prefix) && starts_token(text, text.size() - prefix.size())) return true;
  }
  return false;
}

/// Most output holds no credential, and a search for a hint's first byte ("s", "e") would stop at almost every word.
bool holds_hint(std::string_view text) {
  return std::ranges::any_of(kHints, [&](const Hint& hint) {
    const char anchor = hint.text[hint.anchor];
    for (std::size_t at = text.find(anchor, hint.anchor); at != text.npos; at = text.find(anchor, at + 1)) {
      if (text.substr(at - hint.anchor).starts_with(hint.text)) return true;
    }
    return false;
  });
}

}  // namespace

std::string redact_secrets(std::string text) {
  if (!holds_hint(text)) return text;
  for (const Rule& rule : kRules) text = apply_rule(text, rule);
  return text;
}

bool may_end_inside_secret(std::string_view text) {
  if (text.size() > kLongestSecret) text.remove_prefix(text.size() - kLongestSecret);
  const std::size_t last_word = start_of_last_word(text);
  return std::ranges::any_of(kRules, [&](const Rule& rule) {
    return ends_with_part_of(text, rule.prefix) || find_token(text, rule.prefix, last_word) != text.npos;
  });
}

}  // namespace velmora::tasks
