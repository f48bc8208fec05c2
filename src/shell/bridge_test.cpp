/*
 * Tests the bridge without a web view: raw messages go into receive(), and the batches taken from
 * the outbox show what the page would be sent. The fixture's invoke handler stores "keep" calls so
 * that a test can answer them when and in what order it likes, while the component "tool" answers
 * or throws at once. Calls made through the helpers have the id 7, which is why that number stands
 * in the expected answers.
 */
#include "shell/bridge.hpp"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"

namespace velmora::shell {
namespace {

using testing::StartsWith;

class BridgeTest : public testing::Test {
 protected:
  BridgeTest() {
    // The call is moved only when it is taken. For an unknown command it stays whole, as the
    // bridge puts the command's name into its error.
    const auto keep = [this](ipc::Invoke& call) {
      if (call.command == "crash") throw std::runtime_error("crashed");
      if (call.command != "keep") return false;
      kept.push_back(std::move(call));
      return true;
    };
    const Operation succeed = [](const json::value&, const ipc::Resolver& resolve) { resolve(done()); };
    const Operation fail = [](const json::value&, const ipc::Resolver&) { throw Error("no \"luck\""); };
    // Null arguments raise a standard exception; others raise an int, which only the bridge's
    // catch-all handler can catch.
    const Operation defect = [](const json::value& args, const ipc::Resolver&) {
      if (args.is_null()) throw std::out_of_range("index out of range");
      throw 42;
    };
    // The two lists differ on purpose: "forbidden" exists without permission, and "missing" is
    // permitted without existing, so each kind of refusal can be seen by itself.
    bridge.route_to(
        keep, {{"tool", {{"succeed", succeed}, {"fail", fail}, {"defect", defect}, {"forbidden", succeed}}}},
        {.operations = {{"event", {"listen", "unlisten"}}, {"tool", {"succeed", "fail", "defect", "missing"}}}});
  }

  // Takes one batch out of the outbox, so the next call shows the one after it. Empty when nothing
  // waits.
  std::string sent() {
    std::optional<Batch> batch = outbox.take_batch();
    return batch ? batch->text : "";
  }

  // Returns the answer only if it is given at once; a "keep" call yields an empty text until the
  // test resolves it.
  std::string call(const std::string& json) {
    bridge.receive("7 " + json);
    return sent();
  }

  // Takes the answer out of the outbox as well, so a later sent() shows events alone.
  std::string subscription(const std::string& operation, const std::string& event) {
    return call(to_json_text({{"component", "event"}, {"command", operation}, {"args", {{"event", event}}}}));
  }

  // The order of these members matters: the bridge refers to the outbox, and the resolvers in the
  // kept calls refer to the bridge, so each is destroyed before what it uses.
  Outbox outbox{[] {}};
  Bridge bridge{outbox};
  std::vector<ipc::Invoke> kept;
};

TEST_F(BridgeTest, AnswersReachTheirCallsInAnyOrder) {
  // The id is 2^52, which a 32-bit integer anywhere on the way would cut off.
  EXPECT_EQ(bridge.receive(R"(4503599627370496 {"command":"keep","args":{"a":1}})"), 4503599627370496u);
  EXPECT_EQ(bridge.receive(R"(2 {"command":"keep","bytes":"AP8Q"})"), 2u);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(std::get<json::value>(kept[0].payload), parse_json(R"({"a":1})"));
  // "AP8Q" is Base64 for the bytes 00 FF 10. The length is given because the text begins with a
  // null byte.
  EXPECT_EQ(std::get<ipc::BytesPayload>(kept[1].payload).bytes, std::string("\0\xff\x10", 3));
  EXPECT_EQ(sent(), "");

  // The second call is answered first. Its text holds a byte that is not UTF-8, which arrives as a
  // replacement character, and a line break, which arrives escaped.
  kept[1].resolve({.ok = false, .text = "bad \xff\n"});
  kept[0].resolve({.ok = true, .text = "[true]"});
  // Each batch names the call whose answer ends it.
  const std::optional<Batch> rejected = outbox.take_batch();
  const std::optional<Batch> resolved = outbox.take_batch();
  ASSERT_TRUE(rejected && resolved);
  EXPECT_EQ(rejected->text, R"([["reject",2,"bad �\n"]])");
  EXPECT_EQ(rejected->answer, 2u);
  EXPECT_EQ(resolved->text, R"([["resolve",4503599627370496,[true]]])");
  EXPECT_EQ(resolved->answer, 4503599627370496u);
}

TEST_F(BridgeTest, ALongTextAnswerWaitsToBeFetchedOnceAndAShortOneGoesAsJson) {
  for (std::uint64_t id : {1, 2, 3}) bridge.receive(std::to_string(id) + R"( {"command":"keep","args":{}})");
  ASSERT_EQ(kept.size(), 3u);
  // The x's alone would just reach the limit of 1 << 20 bytes. The 7 bytes before them ("á" takes
  // two) push the text over it.
  const std::string long_text = "\"olá\"\n" + std::string(1 << 20, 'x');
  kept[0].resolve({.ok = true, .text = "\"olá\" \xff", .is_text = true});
  kept[1].resolve({.ok = true, .text = long_text, .is_text = true});
  // As long as the answer before, but a failure, so it is expected inline and not as a fetch.
  kept[2].resolve({.ok = false, .text = long_text, .is_text = true});

  EXPECT_EQ(sent(), R"([["resolve",1,"\"olá\" �"]])");
  // Every answer ends its batch, so each sent() here yields exactly one of the three.
  const json::value fetch = parse_json(sent()).at(0);
  EXPECT_EQ(fetch.at(0), "fetch");
  EXPECT_EQ(fetch.at(1), 2);
  const std::string token(fetch.at(2).as_string());
  EXPECT_EQ(sent(), R"([["reject",3,)" + to_json_text(json::value(long_text)) + "]]");

  EXPECT_EQ(bridge.take_fetched_answer("other"), std::nullopt);
  EXPECT_EQ(bridge.take_fetched_answer(token), long_text);
  EXPECT_EQ(bridge.take_fetched_answer(token), std::nullopt);

  // A page that is replaced before it fetched its answers leaves none of them behind.
  bridge.receive(R"(4 {"command":"keep","args":{}})");
  kept[3].resolve({.ok = true, .text = long_text, .is_text = true});
  const json::value unfetched = parse_json(sent()).at(0);
  bridge.forget_page();
  EXPECT_EQ(bridge.take_fetched_answer(unfetched.at(2).as_string()), std::nullopt);
}

TEST_F(BridgeTest, RoutesByNameAndPermission) {
  // The last case shows that a call with a component never falls back to the invoke handler,
  // although that handler knows "keep".
  const std::pair<const char*, const char*> cases[] = {
      {R"({"command":"Keep"})", R"([["reject",7,"Command Keep not found"]])"},
      {R"({"command":"crash"})", R"([["reject",7,"crashed"]])"},
      {R"({"component":"tool","command":"succeed"})", R"([["resolve",7,null]])"},
      {R"({"component":"tool","command":"fail"})", R"([["reject",7,"no \"luck\""]])"},
      {R"({"component":"tool","command":"defect"})", R"([["reject",7,"index out of range"]])"},
      {R"({"component":"tool","command":"defect","args":{}})", R"([["reject",7,"unknown failure"]])"},
      {R"({"component":"tool","command":"forbidden"})", R"([["reject",7,"tool.forbidden not allowed"]])"},
      {R"({"component":"tool","command":"missing"})", R"([["reject",7,"tool.missing not available"]])"},
      {R"({"component":"window","command":"keep"})", R"([["reject",7,"window.keep not allowed"]])"},
  };
  for (const auto& [message, answer] : cases) EXPECT_EQ(call(message), answer);
}

TEST_F(BridgeTest, ACallThatCannotBeReadIsStillAnswered) {
  // Each message follows a readable id, so there is a call to reject even when its JSON is empty,
  // cut short, of the wrong shape or holds a lone surrogate.
  for (const char* message : {"", "{", "[]", R"({"command":1})", R"({"command":"keep","args":"\ud800"})"}) {
    EXPECT_THAT(call(message), StartsWith(R"([["reject",7,)")) << message;
  }
  // Without an id there is no call to answer, so nothing is sent.
  EXPECT_EQ(bridge.receive("no id"), std::nullopt);
  EXPECT_EQ(sent(), "");
  EXPECT_TRUE(kept.empty());
}

TEST_F(BridgeTest, SendsOnlyTheEventsThatThePageListensTo) {
  subscription("listen", "pty-exit");
  subscription("listen", "pty-output");
  bridge.emit("pty-exit", "a");
  bridge.emit("token-usage", 1);
  bridge.emit_output("pty-output", "a", std::string("\0\xff", 2));
  bridge.emit_output("pty-output", "b", "");
  // The three events share one batch, as no answer came between them, and keep the order in which
  // they were emitted. "AP8=" is Base64 for 00 FF, and an empty output is sent too.
  EXPECT_EQ(sent(), R"([["event","pty-exit","a"],["output","pty-output","a","AP8="],["output","pty-output","b",""]])");

  // One listener goes by unlisten and the other by forget_page(), so the empty result below covers
  // both ways.
  subscription("unlisten", "pty-exit");
  bridge.emit("pty-exit", "a");
  bridge.forget_page();
  bridge.emit_output("pty-output", "a", "x");
  EXPECT_EQ(sent(), "");
}

TEST_F(BridgeTest, RefusesInvalidEventNames) {
  EXPECT_THAT(subscription("listen", "a b"), StartsWith(R"([["reject")"));
  // The rejection has already been taken out, so an empty outbox now proves that the refused name
  // was not recorded.
  bridge.emit("a b", 1);
  EXPECT_EQ(sent(), "");
}

}  // namespace
}  // namespace velmora::shell
