/*
 * Checks the text functions where bytes and characters disagree: Unicode white space, malformed
 * bytes, special case mappings, and empty pieces at the edges.
 */
#include "base/text.hpp"

#include <gmock/gmock.h>

namespace velmora {
namespace {

using testing::ElementsAre;

TEST(Text, WhiteSpaceIsUnicodes) {
  EXPECT_EQ(trim("\u00A0\t a\u3000b \u2028\r\n"), "a\u3000b");
  // Neither the zero-width space U+200B nor the control U+001F has Unicode's White_Space property.
  EXPECT_EQ(trim("\u200Ba\x1F"), "\u200Ba\x1F");
  EXPECT_EQ(trim_end("à"), "à") << "its last byte is that of a no-break space";
  EXPECT_EQ(trim(" \xA0 "), "\xA0");
  EXPECT_TRUE(is_blank(" \u0085"));
  EXPECT_THAT(split_words(" um\u00A0dois \n três"), ElementsAre("um", "dois", "três"));
}

TEST(Text, LowerCasingIsFullAndLocaleIndependent) {
  EXPECT_EQ(to_lower("AÇÃO I"), "ação i");
  EXPECT_EQ(to_lower("İ"), "i\u0307");
  // The Σ ends the word, so it becomes ς and not σ, which a character-by-character mapping could
  // not tell.
  EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(to_ascii_lower("AÇ"), "aÇ");
}

TEST(Text, SplitKeepsEmptyPiecesButLinesEndAtTheLastLineEnd) {
  EXPECT_THAT(split(":a::", ':'), ElementsAre("", "a", "", ""));
  EXPECT_THAT(split_lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
  EXPECT_THAT(split_lines("a\nb\r"), ElementsAre("a", "b\r"));
  EXPECT_THAT(split_lines(""), ElementsAre());
  EXPECT_EQ(join(split(":a:", ':'), "--"), "--a--");
  EXPECT_EQ(replace_all("a\n\nb", "\n", "\r\n"), "a\r\n\r\nb");
}

}  // namespace
}  // namespace velmora
