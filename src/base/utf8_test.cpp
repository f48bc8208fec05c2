/*
 * Checks UTF-8 decoding on chosen malformed sequences and on random mixtures of fragments, and
 * that truncation keeps characters whole. The stream decoder must give the same text wherever its
 * input is cut.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

TEST(Utf8, ReplacesEachMaximalInvalidSubpartAndKeepsACutCharacterPending) {
  const struct {
    std::string bytes, text, pending;
  } cases[] = {
      {"", "", ""},
      {"plain ascii, longer than a word", "plain ascii, longer than a word", ""},
      {"ação € 😀", "ação € 😀", ""},
      {"a\x80z", "a\uFFFDz", ""},
      {"a\xE2", "a", "\xE2"},
      {"a\xF0\x9F\x98", "a", "\xF0\x9F\x98"},
      {"\xF0\x9F\x98z", "\uFFFDz", ""},
      {"\xC0\xAF", "\uFFFD\uFFFD", ""},                      // overlong
      {"\xE0\x80", "\uFFFD\uFFFD", ""},                      // can never be completed, so it does not wait
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", ""},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", ""},  // above U+10FFFF
      {"\xF1\x80\x80\xE1\x80\xC2z", "\uFFFD\uFFFD\uFFFDz", ""},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(testing::PrintToString(expected.bytes));
    std::string pending = expected.bytes;
    EXPECT_EQ(decode_utf8_stream(pending), expected.text);
    EXPECT_EQ(pending, expected.pending);
    EXPECT_EQ(to_valid_utf8(expected.bytes), expected.text + (expected.pending.empty() ? "" : "\uFFFD"));
    EXPECT_EQ(is_valid_utf8(expected.bytes), expected.bytes == expected.text);
  }
}

TEST(Utf8, DecodingInPiecesEqualsDecodingTheWhole) {
  // The broken fragments can complete one another: "\xE2\x82" followed by "\x80" is the valid
  // U+2080.
  const std::string fragments[] = {"a",    "12345678", "ç",    "€",        "😀",   "\x80",
                                   "\xC3", "\xE2\x82", "\xED", "\xF0\x9F", "\xFF"};
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(1);
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    for (int i = 0; i < 10; ++i) bytes += fragments[random() % std::size(fragments)];
    std::string left_over = bytes;
    const std::string whole = decode_utf8_stream(left_over);

    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      std::string pending = bytes.substr(0, cut);
      std::string text = decode_utf8_stream(pending);
      pending += bytes.substr(cut);
      text += decode_utf8_stream(pending);
      ASSERT_EQ(text, whole) << testing::PrintToString(bytes) << " cut at " << cut;
      // A character cut short at the very end must stay pending whether or not the data was cut
      // before.
      ASSERT_EQ(pending, left_over);
    }
  }
}

TEST(Utf8, TruncationNeverSplitsACharacter) {
  EXPECT_EQ(truncate_bytes("aç€", 2), "a");
  // Bytes 1 and 2 are ç and bytes 3 to 5 are €, so a limit of 5 falls inside € and moves back to
  // 3.
  EXPECT_EQ(truncate_bytes("aç€", 5), "aç");
  EXPECT_EQ(truncate_bytes("aç€", 6), "aç€");
  EXPECT_EQ(truncate_characters("😀ç€", 2), "😀ç");
}

}  // namespace
}  // namespace velmora
