/*
 * Runs MessagePrefix against values evaluated in a script context of the test's own, checking both
 * the verdict and its cost. One test puts a table of scripts through a single MessagePrefix, so
 * what it prepares for the first string serves the later ones too. The other times it on a text of
 * 2^25 characters.
 */
#include "shell/message_prefix.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velmora::shell {
namespace {

constexpr std::string_view kSecret = "3f0c2a9e-6d1b-4c7a-9e58-0b2f41d6a7c3";

class MessagePrefixTest : public testing::Test {
 protected:
  /// A value as a frame's script would post it.
  ObjectPtr<JSCValue> posted(const char* script) {
    return ObjectPtr<JSCValue>(jsc_context_evaluate(context.get(), script, -1));
  }

  ObjectPtr<JSCContext> context{jsc_context_new()};
  MessagePrefix prefix;
};

TEST_F(MessagePrefixTest, HeedsOnlyATextThatBeginsWithTheWholeSecret) {
  // The secret has 36 characters, so the 35-character piece alone fails on length, while with "x1
  // {}" after it the text is long enough and differs at the last character compared. The String
  // object, the object with toString and the array would all convert to a matching text, yet are
  // refused because none is a string.
  const std::pair<std::string, bool> cases[] = {
      {"'" + std::string(kSecret) + "1 {\"command\":\"echo\"}'", true},
      {"'" + std::string(kSecret) + "'", true},
      {"'" + std::string(kSecret) + "1 {\"command\":\"ação 😀\"}'", true},
      {"'" + std::string(kSecret.substr(0, 35)) + "'", false},
      {"'" + std::string(kSecret.substr(0, 35)) + "x1 {}'", false},
      {"'x" + std::string(kSecret) + "'", false},
      {"'" + std::string(kSecret).replace(0, 1, "F") + "1 {}'", false},
      {"''", false},
      {"'ação 😀 " + std::string(kSecret) + "'", false},
      {"'\\u0000" + std::string(kSecret.substr(1)) + "'", false},
      {"new String('" + std::string(kSecret) + "1 {}')", false},
      {"({ toString: () => '" + std::string(kSecret) + "1 {}' })", false},
      {"['" + std::string(kSecret) + "1 {}']", false},
      {"42", false},
      {"null", false},
      {"undefined", false},
  };
  for (const auto& [script, heeded] : cases) {
    EXPECT_EQ(prefix.begins_with(posted(script.c_str()).get(), kSecret), heeded) << script;
  }
}

TEST_F(MessagePrefixTest, JudgesALongTextWithoutConvertingIt) {
  const ObjectPtr<JSCValue> flood = posted("'x'.repeat(2 ** 25)");
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(prefix.begins_with(flood.get(), kSecret));
  const auto judged = Clock::now() - started;
  const CharsPtr converted(jsc_value_to_string(flood.get()));
  // Taking off `judged` leaves the time of the conversion alone.
  const auto once_converted = Clock::now() - started - judged;
  // Twenty judgements take less time than one conversion of the whole.
  EXPECT_LT(judged, once_converted);
}

}  // namespace
}  // namespace velmora::shell
