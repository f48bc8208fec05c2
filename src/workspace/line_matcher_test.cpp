/*
 * Checks LineMatcher against a table of case rules and against a plain search that compares line
 * after line. Both searches return the same pairs of line number and text, so their results can be
 * compared directly.
 */
#include "workspace/line_matcher.hpp"

#include <gtest/gtest.h>

#include <random>

#include "base/text.hpp"

namespace velmora::workspace {
namespace {

using Lines = std::vector<std::pair<std::size_t, std::string_view>>;

// The views point into `text` and not into the temporary matcher, so they stay valid as long as
// the caller keeps the text.
Lines found_lines(std::string_view text, std::string_view query, bool case_sensitive) {
  Lines lines;
  for (const auto& line : LineMatcher(query, case_sensitive).find_lines(text, SIZE_MAX))
    lines.emplace_back(line.number, line.text);
  return lines;
}

Lines compare_every_line(std::string_view text, std::string_view query, bool case_sensitive) {
  Lines lines;
  std::size_t number = 0;
  for (const std::string_view line : split(text, '\n')) {
    ++number;
    if (case_sensitive ? contains(line, query) : contains(to_lower(line), to_lower(query)))
      lines.emplace_back(number, line);
  }
  return lines;
}

// "İ" lowers to "i" plus a combining dot: "TAXİ" still contains "taxi", but in "İstanbul" the dot
// parts the "i" from the "s". "[" and "{" differ only in the bit that separates letter cases, yet
// are no such pair.
TEST(LineMatcher, IgnoresCaseByUnicodeRules) {
  const struct {
    const char* line;
    const char* query;
    bool matches;
  } cases[] = {
      {"AÇÃO", "ação", true},         {"ação", "acao", false},         {"ПРИВЕТ", "привет", true},
      {"İstanbul", "İSTANBUL", true}, {"İstanbul", "istanbul", false}, {"TAXİ", "taxi", true},
      {"300 \u212A", "300 k", true},  {"300 k", "\u212A", true},       {"ΟΔΟΣ", "οδος", true},
      {"Straße", "STRASSE", false},   {"a[0]", "a{0}", false},
  };
  for (const auto& [line, query, matches] : cases)
    EXPECT_EQ(!found_lines(line, query, false).empty(), matches) << query;
}

TEST(LineMatcher, AgreesWithComparingEveryLine) {
  // The ASCII pieces come first; the others change their length, become ASCII or depend on their neighbours when
  // lowered.
  constexpr std::string_view kPieces[] = {
      "a", "A",      "b",      "i", "K", "@", "`", " ", "\n", "\r\n", "..............",
      "İ", "\u0307", "\u212A", "Σ", "ς", "É", "é", "Ⱥ"};
  constexpr std::size_t kAsciiPieces = 11;
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(1);
  const auto random_text = [&](std::size_t length) {
    // About half of the strings are pure ASCII, which reaches the early return for a non-ASCII
    // needle in an ASCII text.
    const std::size_t choices = random() % 2 == 0 ? kAsciiPieces : std::size(kPieces);
    std::string text;
    while (length-- > 0) text += kPieces[random() % choices];
    return text;
  };

  for (int round = 0; round < 10'000; ++round) {
    // Lengths up to 199 pieces give texts of several 64-byte blocks as well as ones shorter than a
    // block.
    const std::string text = random_text(random() % 200);
    const std::string query = random_text(1 + random() % 4);
    for (const bool case_sensitive : {false, true}) {
      ASSERT_EQ(found_lines(text, query, case_sensitive), compare_every_line(text, query, case_sensitive)) << query;
    }
  }
}

}  // namespace
}  // namespace velmora::workspace
