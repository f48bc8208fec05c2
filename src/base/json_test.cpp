/*
 * Checks the JSON parser and writer against each other and against Boost's serializer. Round trips
 * show that numbers, key order and number kinds survive. Other tests cover values that JSON cannot
 * express, escaping around the writer's block borders, and input that must be refused.
 */
#include "base/json.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <cmath>
#include <random>

#include "base/error.hpp"

namespace velmora {
namespace {

TEST(Json, KeepsKeyOrderAndTellsIntegersFromFractions) {
  // Holds 7 beside 7.0 and the largest unsigned 64-bit integer, which would not survive as a
  // double.
  const std::string text =
      R"({"z":[7,7.0,0.42,-1,18446744073709551615],"a":{"é\n":null},"b":[],"c":{},"d":",","e":true})";
  EXPECT_EQ(to_json_text(parse_json(text)), text);
}

TEST(Json, EveryFractionSurvivesARoundTrip) {
  // A fixed seed gives the same numbers on each run.
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> cost(-1000, 1000);
  for (int i = 0; i < 5000; ++i) {
    // Scales by powers of two from -100 to 99, to cover very small and very large numbers.
    const double number = std::ldexp(cost(random), i % 200 - 100);
    ASSERT_EQ(parse_json(to_json_text(json::array{number})).at(0).as_double(), number);
    ASSERT_EQ(parse_json(to_json_text(number)).as_double(), number);
  }
}

TEST(Json, WritesValidTextForValuesThatJsonCannotHold) {
  EXPECT_EQ(to_json_text(json::array{NAN, INFINITY, "a\xFF"}), "[null,null,\"a\uFFFD\"]");
}

TEST(Json, EscapesEveryCharacterAsTheStandardSerializerDoes) {
  std::string every;
  for (int byte = 0; byte < 0x80; ++byte) every += static_cast<char>(byte);
  every += "é€😀";
  std::vector<std::string> texts = {every, std::string(100'000, '\0'), std::string(3, '"') + "\\\n", std::string()};
  // Sixteen bytes are looked at together: each kind of byte at each place in and across such blocks.
  for (const char* middle : {"\"", "\\", "\x01", "\x1f", "\n", " ", "\x7f", "é", "\xe2\x80\xa8"}) {
    // Offsets 0 to 33 put the middle in the first, second and third block, and across the borders
    // between them.
    for (std::size_t before = 0; before <= 33; ++before)
      texts.push_back(std::string(before, 'a') + middle + "bcdefghij");
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(to_json_text(json::array{text, json::object{{text, text}}}),
              json::serialize(json::array{text, json::object{{text, text}}}))
        << text;
  }
}

TEST(Json, RefusesAnythingButExactlyOneValue) {
  // In turn: nothing, two values, a trailing comma, invalid UTF-8, and one level more than the 128
  // allowed.
  for (const std::string& text : {std::string(), std::string("{} {}"), std::string("[1,]"), std::string("\"\xFF\""),
                                  std::string(129, '[') + std::string(129, ']')}) {
    EXPECT_THROW(parse_json(text), Error) << text;
  }
  // Exactly 128 levels pass, and blanks after the value do not count as extra data.
  EXPECT_NO_THROW(parse_json(std::string(128, '[') + std::string(128, ']') + " \n"));
}

}  // namespace
}  // namespace velmora
