#include "worktrees/resolved_file_check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::worktrees {
namespace {

constexpr std::string_view kConflictMarkers[] = {"<<<<<<<", "=======", ">>>>>>>", "|||||||"};
constexpr std::string_view kOpeningBrackets = "([{";
constexpr std::string_view kClosingBrackets = ")]}";

/// What hides brackets in a language.
struct Syntax {
  std::string_view quotes = "\"'";
  std::string_view line_comment = "//";
  bool block_comments = true;
  /// A single quote starts either a lifetime, which is never closed, or a character literal.
  bool lifetimes = false;
};

std::optional<Syntax> syntax_of(std::string_view extension) {
  if (is_one_of(extension, std::array{"c", "cpp", "java"})) return Syntax{};
  if (is_one_of(extension, std::array{"js", "ts", "jsx", "tsx", "go"})) return Syntax{.quotes = "\"'`"};
  if (extension == "rs") return Syntax{.quotes = "\"", .lifetimes = true};
  if (extension == "py") return Syntax{.line_comment = "#", .block_comments = false};
  return std::nullopt;
}

/// `text` is what follows a single quote.
bool starts_lifetime(std::string_view text) {
  std::size_t position = 0;
  const auto next = [&] { return position < text.size() ? next_character(text, position) : U'\0'; };
  const char32_t first = next();
  if (first != '_' && !is_alphabetic(first)) return false;
  char32_t following = next();
  if (following == '\'') return false;
  while (following == '_' || is_alphanumeric(following)) following = next();
  return following != ';' && following != '=';
}

/// Walks bytes: everything that matters to it is ASCII, which is never part of another character in UTF-8.
class BracketScanner {
 public:
  BracketScanner(Syntax syntax, std::string_view text) : syntax_(syntax), rest_(text) {}

  bool balances() {
    while (!rest_.empty()) {
      if (!scan_token()) return false;
    }
    return std::ranges::all_of(depths_, [](std::ptrdiff_t depth) { return depth == 0; });
  }

 private:
  /// Answers false for a comment or literal that is never closed and for a bracket that was never opened.
  bool scan_token() {
    if (skip(syntax_.line_comment)) {
      skip_past("\n");
      return true;
    }
    if (syntax_.block_comments && skip("/*")) return skip_past("*/");
    const char c = take();
    if (contains(syntax_.quotes, c)) return skip_to_unescaped({&c, 1}) == c;
    if (c == '\'' && syntax_.lifetimes) return starts_lifetime(rest_) || skip_to_unescaped("'\n") == c;
    return count_bracket(c);
  }

  bool count_bracket(char c) {
    if (contains(kOpeningBrackets, c)) ++depths_[kOpeningBrackets.find(c)];
    return !contains(kClosingBrackets, c) || --depths_[kClosingBrackets.find(c)] >= 0;
  }

  char take() {
    const char c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }

  bool skip(std::string_view prefix) {
    if (!rest_.starts_with(prefix)) return false;
    rest_.remove_prefix(prefix.size());
    return true;
  }

  /// Skips everything when `end` never comes.
  bool skip_past(std::string_view end) {
    rest_.remove_prefix(std::min(rest_.find(end), rest_.size()));
    return skip(end);
  }

  /// Takes characters up to and including one of `ends`, and answers which.
  std::optional<char> skip_to_unescaped(std::string_view ends) {
    while (!rest_.empty()) {
      const char c = take();
      if (contains(ends, c)) return c;
      if (c == '\\' && !rest_.empty()) take();
    }
    return std::nullopt;
  }

  Syntax syntax_;
  std::string_view rest_;
  std::array<std::ptrdiff_t, kOpeningBrackets.size()> depths_{};
};

}  // namespace

bool check_resolved_file(std::string_view path, std::string_view text) {
  if (is_blank(text) || contains_any(text, kConflictMarkers)) return false;
  const std::string extension = to_lower(file_extension(path).value_or(""));
  if (json::value parsed; extension == "json") return try_parse_json(text, parsed);
  const std::optional<Syntax> syntax = syntax_of(extension);
  return !syntax || BracketScanner(*syntax, text).balances();
}

}  // namespace velmora::worktrees
