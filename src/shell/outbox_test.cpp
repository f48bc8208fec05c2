#include "shell/outbox.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <utility>

#include "base/json.hpp"

namespace velmora::shell {
namespace {

using namespace std::chrono_literals;

const std::string kBigMessage = '"' + std::string(Outbox::kCapacityBytes, 'x') + '"';

std::future<void> post_from_another_thread(Outbox& outbox) {
  return std::async(std::launch::async, [&] { outbox.post_event("1"); });
}

/// A batch's text, and the call whose answer ends it or -1.
using Taken = std::pair<std::string, std::int64_t>;

Taken take(const std::optional<Batch>& batch) {
  if (!batch) return {"", -1};
  return {batch->text, batch->answer ? static_cast<std::int64_t>(*batch->answer) : -1};
}

TEST(Outbox, BatchesEventsUpToTheNextAnswerAndWakesTheTakerOnce) {
  int wakes = 0;
  Outbox outbox([&] { ++wakes; });
  outbox.post_event("1");
  outbox.post_event("2");
  outbox.post_answer(30, "3");
  outbox.post_event("4");
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(take(outbox.take_batch()), Taken("[1,2,3]", 30));
  EXPECT_EQ(take(outbox.take_batch()), Taken("[4]", -1));
  EXPECT_EQ(outbox.take_batch(), std::nullopt);

  outbox.post_event("5");
  EXPECT_EQ(wakes, 2);
}

TEST(Outbox, HandsAnAnswerToTheReplyOnlyWhenNothingWaitsBesideIt) {
  Outbox outbox([] {});
  EXPECT_EQ(outbox.take_answered_batch(10), std::nullopt);
  outbox.post_answer(10, "1");
  EXPECT_EQ(take(outbox.take_answered_batch(10)), Taken("[1]", 10));

  // Events ahead of the answer go with it, in their order; one that is not yet ended by an answer stays.
  outbox.post_event("2");
  EXPECT_EQ(outbox.take_answered_batch(30), std::nullopt);
  outbox.post_answer(30, "3");
  EXPECT_EQ(take(outbox.take_answered_batch(30)), Taken("[2,3]", 30));

  // The answer to another call stays for the ordinary way: the reply is for one call, whose page rejects it when it
  // cannot take the reply's batch.
  outbox.post_answer(50, "5");
  EXPECT_EQ(outbox.take_answered_batch(60), std::nullopt);
  EXPECT_EQ(take(outbox.take_batch()), Taken("[5]", 50));

  // An event that races the answer, from another thread, keeps both on the ordinary way, in order.
  outbox.post_answer(40, "4");
  post_from_another_thread(outbox).get();
  EXPECT_EQ(outbox.take_answered_batch(40), std::nullopt);
  EXPECT_EQ(take(outbox.take_batch()), Taken("[4]", 40));
  EXPECT_EQ(take(outbox.take_batch()), Taken("[1]", -1));
  EXPECT_EQ(outbox.take_answered_batch(40), std::nullopt);
}

TEST(Outbox, WhenFullMakesOtherThreadsWaitButNeverTheTaker) {
  Outbox outbox([] {});
  outbox.post_event(kBigMessage);
  outbox.post_event("0");

  std::future<void> posted = post_from_another_thread(outbox);
  EXPECT_EQ(posted.wait_for(50ms), std::future_status::timeout);
  outbox.take_batch();
  posted.get();
  EXPECT_EQ(take(outbox.take_batch()), Taken("[0,1]", -1));
}

TEST(Outbox, ClosingLetsWaitersGoAndDropsEverything) {
  Outbox outbox([] {});
  outbox.post_event(kBigMessage);
  std::future<void> posted = post_from_another_thread(outbox);
  outbox.close();
  posted.get();
  EXPECT_EQ(outbox.take_batch(), std::nullopt);
}

TEST(Outbox, KeepsEachThreadsOrderUnderPressure) {
  constexpr int kThreads = 4;
  constexpr int kMessages = 1000;
  Outbox outbox([] {});
  const auto produce = [&](int thread) {
    for (int n = 0; n < kMessages; ++n) outbox.post_event(to_json_text(json::array{thread, n, std::string(4096, 'x')}));
  };
  std::future<void> producers[kThreads];
  for (int thread = 0; thread < kThreads; ++thread) producers[thread] = std::async(std::launch::async, produce, thread);

  std::int64_t next[kThreads] = {};
  for (int taken = 0; taken < kThreads * kMessages; std::this_thread::yield()) {
    const json::value batch = parse_json(outbox.take_batch().value_or(Batch{"[]"}).text);
    for (const json::value& message : batch.as_array()) {
      EXPECT_EQ(message.at(1).as_int64(), next[message.at(0).as_int64()]++);
      ++taken;
    }
  }
}

}  // namespace
}  // namespace velmora::shell
