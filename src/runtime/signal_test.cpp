/*
 * Covers what fires a signal, which of several signals first_of() names, how sleeps end, and
 * whether a waiter can miss a firing that happens while it subscribes. Coroutines are driven from
 * the test thread through block_on(), or spawned and awaited together with wait_until_idle().
 */
#include "runtime/signal.hpp"

#include <gtest/gtest.h>

#include "runtime/spawn.hpp"

namespace velmora::rt {
namespace {

using namespace std::chrono_literals;

TEST(Signal, FiresWhenItsTriggerIsFiredDroppedOrReplaced) {
  Trigger fired;
  std::optional<Trigger> dropped(std::in_place);
  Trigger replaced;
  const Signal signals[] = {fired.signal(), dropped->signal(), replaced.signal()};
  for (const Signal& signal : signals) EXPECT_FALSE(signal.fired());

  fired.fire();
  dropped.reset();
  replaced = Trigger();

  for (const Signal& signal : signals) EXPECT_TRUE(signal.fired());
  EXPECT_FALSE(replaced.signal().fired());
}

TEST(Signal, MovingATriggerDoesNotFireIt) {
  std::optional<Trigger> original(std::in_place);
  const Trigger moved = std::move(*original);
  original.reset();
  EXPECT_FALSE(moved.signal().fired());
}

TEST(Signal, FirstOfPrefersTheEarlierOfTwoThatHaveFiredAndUsesNeitherUp) {
  const Trigger pending;
  const Signal fired = Trigger().signal();
  // The empty signal at 0 and the pending one at 1 have not fired, while 2 and 3 both have, so the
  // answer is the lower position, 2.
  EXPECT_EQ(block_on(first_of({Signal(), pending.signal(), fired, fired})), 2U);
  EXPECT_EQ(block_on(first_of({pending.signal(), after(1ms)})), 1U);
  EXPECT_EQ(block_on(first_of({fired})), 0U);
}

TEST(Signal, SleepEndsAfterItsDelayOrAtACancel) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(block_on(sleep_for(20ms)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

  // after() cuts the huge delay down to its longest; if it wrapped around instead, the sleep would
  // end by itself and answer true.
  EXPECT_FALSE(block_on(sleep_for(std::chrono::milliseconds::max(), after(20ms))));
}

Task<> wait_and_count(Signal signal, std::atomic<int>& woken) {
  co_await first_of({signal, after(1h)});
  ++woken;
}

TEST(Signal, NoWakeUpIsLostWhenFiringRacesWaiting) {
  constexpr int kRounds = 5000;
  std::atomic<int> woken = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Dropped at the end of the round, so it fires while its two tasks may still be subscribing. A
    // lost wake-up would leave a task on its one-hour timer, well past the 60s limit below.
    const Trigger trigger;
    spawn(wait_and_count(trigger.signal(), woken));
    spawn(wait_and_count(trigger.signal(), woken));
  }
  ASSERT_TRUE(wait_until_idle(60s));
  EXPECT_EQ(woken, 2 * kRounds);
}

}  // namespace
}  // namespace velmora::rt
