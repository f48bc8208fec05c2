/*
 * Exercises the command table end to end: the fixture registers small commands, `answer`
 * dispatches one call and blocks until its resolver has delivered, and the tests compare the
 * resulting text. Successes come back as JSON and failures as "error: " plus the message, so one
 * string comparison covers both. No state is managed at first, which lets a test see the refusal
 * before it calls app.manage.
 */
#include "ipc/command_table.hpp"

#include <gmock/gmock.h>

#include <future>
#include <thread>

#include "base/error.hpp"
#include "runtime/spawn.hpp"
#include "support/recording_host.hpp"

namespace velmora::ipc {
namespace {

using testing::StartsWith;

struct Counter {
  int value = 0;
};

struct Manager {
  // Replaces the default name `state` in a refusal; Counter has no such member and shows the
  // default.
  static constexpr const char* kFieldName = "manager";
};

struct Record {
  std::string name;
  std::optional<int> absent;
  std::vector<double> numbers;
};
BOOST_DESCRIBE_STRUCT(Record, (), (name, absent, numbers))

template <class T>
T echo(T value) {
  return value;
}

// The sum stays in the counter, so a test can tell whether the body ran. The const reference
// covers parameters that are decoded into a value and then bound to it.
int add(Counter& counter, std::int64_t first, const std::optional<std::int64_t>& second) {
  return counter.value += static_cast<int>(first + second.value_or(0));
}

// The outcome is declared before the state, so a missing key is reported even while no Manager is
// managed. The reference stays valid across the yield because run_body's coroutine frame holds the
// decoded values.
rt::Task<std::string> later(const std::string& outcome, Manager&) {
  co_await rt::yield();
  if (outcome == "refuse") throw Error("recusado");
  if (outcome == "defect") throw std::logic_error("defect");
  co_return outcome;
}

class Dispatch : public testing::Test {
 protected:
  Dispatch() {
    table.add("text", echo<std::string>, "v");
    table.add("text?", echo<std::optional<std::string>>, "v");
    table.add("boolean", echo<bool>, "v");
    table.add("boolean?", echo<std::optional<bool>>, "v");
    table.add("uint16", echo<std::uint16_t>, "v");
    table.add("uint32?", echo<std::optional<std::uint32_t>>, "v");
    table.add("int64", echo<std::int64_t>, "v");
    table.add("uint64?", echo<std::optional<std::uint64_t>>, "v");
    table.add("float64", echo<double>, "v");
    table.add("add", add, "firstTerm", "secondTerm");
    table.add("later", later, "outcome");
    // The plus turns the lambda into a function pointer, from which add() can deduce the result
    // and parameter types.
    table.add(
        "record", +[] {
          return Record{"ç\"", std::nullopt, {0.5, 3, INFINITY}};
        });
    table.add(
        "nothing", +[] {});
  }
  // A task may still be finishing after it has delivered its answer, and it refers to the table
  // and the app, so the members must not be destroyed yet.
  ~Dispatch() override { rt::wait_until_idle(std::chrono::minutes(1)); }

  /// The result's JSON, or "error: " and the error's text.
  std::string answer(std::string command, Payload payload) {
    // std::function needs a copyable callable and a promise can only be moved, hence the shared
    // pointer.
    const auto answered = std::make_shared<std::promise<Answer>>();
    Invoke call{std::move(command), std::move(payload), [this, answered](Answer given) {
                  // Written before set_value, whose hand-over to get() makes it visible to the
                  // test's thread.
                  answering_thread = std::this_thread::get_id();
                  answered->set_value(std::move(given));
                }};
    // An unknown name leaves the resolver uncalled, so waiting on the future would not end.
    if (!table.dispatch(app, call)) return "unknown";
    Answer given = answered->get_future().get();
    return given.ok ? result_json(std::move(given)) : "error: " + given.text;
  }
  std::string answer_json(std::string command, std::string_view payload) {
    return answer(std::move(command), parse_json(payload));
  }

  test::RecordingHost host;
  AppHandle app{host};
  CommandTable table;
  std::thread::id answering_thread;
};

TEST_F(Dispatch, EachTypeAcceptsItsWholeRangeAndNothingElse) {
  const struct {
    std::string type;
    std::vector<std::string> accepted, refused;
  } cases[] = {
      {"text", {R"(" a\u0000b ")", R"("")"}, {"null", "7", "true", "[]", "{}"}},
      {"text?", {R"("a")", "null"}, {"7", "false"}},
      {"boolean", {"true", "false"}, {"null", "1", R"("true")"}},
      {"boolean?", {"false", "null"}, {"0"}},
      {"uint16", {"0", "65535"}, {"65536", "-1", "7.0", "1e2", "null", R"("7")"}},
      {"uint32?", {"4294967295", "null"}, {"4294967296", "-1", "7.0"}},
      {"int64",
       {"-9223372036854775808", "9223372036854775807"},
       {"9223372036854775808", "-9223372036854775809", "12.5"}},
      {"uint64?", {"18446744073709551615", "null"}, {"18446744073709551616", "-1"}},
      {"float64", {"0.1", "-2.5", "1e+300"}, {"null", R"("1")", "true"}},
  };
  for (const auto& [type, accepted, refused] : cases) {
    // Accepted values must be spelled as the encoder writes them, since each is compared with its
    // own echo; 3 for float64 is tested apart because it returns as 3.0.
    for (const std::string& value : accepted) EXPECT_EQ(answer_json(type, "{\"v\":" + value + "}"), value) << type;
    for (const std::string& value : refused) {
      EXPECT_THAT(answer_json(type, "{\"v\":" + value + "}"),
                  StartsWith("error: invalid args `v` for command `" + type + "`: "))
          << value;
    }
    const std::string missing = type.ends_with('?') ? "null" : "error: command " + type + " missing required key v";
    // A key in the wrong case and a payload that is no object both count as a missing key.
    for (const char* payload : {R"({"V":1})", "null", R"(["v"])"}) EXPECT_EQ(answer_json(type, payload), missing);
    EXPECT_EQ(answer(type, BytesPayload{"{}"}),
              "error: command " + type + " expected a value for key v but the IPC call used a bytes payload");
  }
  EXPECT_EQ(answer_json("float64", R"({"v":3})"), "3.0");
  EXPECT_EQ(answer_json("uint16", R"({"v":7.0})"),
            "error: invalid args `v` for command `uint16`: invalid value: floating point `7.0`, expected uint16");
}

TEST_F(Dispatch, TheFirstParameterThatFailsIsTheAnswerAndTheBodyDoesNotRun) {
  EXPECT_THAT(answer_json("add", "{}"), StartsWith("error: state not managed for field `state` on command `add`. "));
  const Counter& counter = app.manage(std::make_unique<Counter>());
  EXPECT_EQ(answer_json("add", R"({"secondTerm":"x","first_term":1})"),
            "error: command add missing required key firstTerm");
  EXPECT_THAT(answer_json("add", R"({"secondTerm":"x","firstTerm":1})"),
              StartsWith("error: invalid args `secondTerm`"));
  EXPECT_EQ(counter.value, 0);

  EXPECT_EQ(answer_json("add", R"({"secondTerm":2,"firstTerm":1,"extra":[]})"), "3");
  EXPECT_EQ(answering_thread, std::this_thread::get_id());
}

TEST_F(Dispatch, AnAsynchronousCommandIsDecodedAndAnsweredByItsTask) {
  EXPECT_EQ(answer_json("later", "{}"), "error: command later missing required key outcome");
  EXPECT_NE(answering_thread, std::this_thread::get_id());
  // An empty text counts as present, so decoding gets as far as the state.
  EXPECT_THAT(answer_json("later", R"({"outcome":""})"), StartsWith("error: state not managed for field `manager`"));

  app.manage(std::make_unique<Manager>());
  EXPECT_EQ(answer_json("later", R"({"outcome":"done"})"), R"("done")");
  EXPECT_EQ(answer_json("later", R"({"outcome":"refuse"})"), "error: recusado");
  EXPECT_EQ(answer_json("later", R"({"outcome":"defect"})"), "error: defect");
}

TEST_F(Dispatch, NamesMatchExactlyAndACommandWithoutArgumentsIgnoresThePayload) {
  for (const char* name : {"Record", "record ", "rec", ""}) EXPECT_EQ(answer_json(name, "{}"), "unknown");
  // No parameter reads the payload, so even bytes do no harm; infinity has no JSON number and
  // comes out as null.
  EXPECT_EQ(answer("record", BytesPayload{}), R"({"name":"ç\"","absent":null,"numbers":[0.5,3.0,null]})");
  EXPECT_EQ(answer_json("nothing", "7"), "null");
}

}  // namespace
}  // namespace velmora::ipc
