/*
 * Records the events of a parse as text and compares them with the expected sequence. Transcript
 * does the recording and can also refuse, which lets the same listener serve the failure tests.
 * Those compare the whole message, reason and place together.
 */
#include "base/json_events.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora {
namespace {

/// Writes down what it hears, and refuses the key "stop".
struct Transcript final : JsonListener {
  std::vector<std::string> events;

  void on_begin(json::kind container) override { events.push_back(concat("begin ", json::to_string(container))); }
  void on_end(json::kind, std::size_t size) override { events.push_back("end " + std::to_string(size)); }
  void on_string(std::string_view text) override { events.push_back(concat("'", text, "'")); }
  void on_scalar(const json::value& value) override { events.push_back(to_json_text(value)); }
  void on_key(std::string_view key) override {
    if (key == "stop") throw Error("refused");
    events.push_back(concat(key, ":"));
  }
};

std::string failure_of(std::string_view text) {
  Transcript transcript;
  return test::error_of([&] { read_json_events(text, transcript); });
}

TEST(JsonEvents, RepeatedKeysAreHeardAndEscapedTextsArriveWhole) {
  // Long text after an escape, to make the string reach the handler in several parts.
  const std::string padding(10'000, 'x');
  Transcript transcript;
  // The escaped key decodes to a second "a". Both are heard, and the closing count of 3 includes
  // the repeat.
  read_json_events(R"({"a": [null, true, -1, 0.1], "\u0061": "one\n)" + padding + R"(", "": "two"})", transcript);
  EXPECT_EQ(join(transcript.events, " "),
            "begin object a: begin array null true -1 0.1 end 4 a: 'one\n" + padding + "' : 'two' end 3");
}

TEST(JsonEvents, AFailureNamesItsPlace) {
  EXPECT_EQ(failure_of("{\n  \"a\": ?\n}"), "syntax error at line 2 column 8");
  EXPECT_EQ(failure_of("{} x"), "extra data at line 1 column 4");
  // The place is one past the last byte, where the missing input would begin.
  EXPECT_EQ(failure_of("[1,"), "incomplete JSON at line 1 column 4");
  EXPECT_EQ(failure_of(""), "incomplete JSON at line 1 column 1");
  EXPECT_EQ(failure_of("{\n\n\"stop\": 1\n}"), "refused at line 3 column 6");
}

}  // namespace
}  // namespace velmora
