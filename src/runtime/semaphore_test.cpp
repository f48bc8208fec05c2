/*
 * Checks that a semaphore's number of permits stays constant. One test takes a single-permit lock
 * through timeout, cancel and return; the other races cancelled waits against returned permits,
 * then takes all the permits it can get and counts them.
 */
#include "runtime/semaphore.hpp"

#include <gtest/gtest.h>

#include "runtime/spawn.hpp"
#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

using namespace std::chrono_literals;

TEST(Semaphore, AWaitCanLoseToACancelAndAReturnedPermitCanBeTakenAgain) {
  const AsyncLock lock;
  Semaphore::Permit held = block_on(lock.acquire());
  ASSERT_TRUE(held);
  EXPECT_FALSE(block_on(lock.acquire(after(5ms))));

  held.reset();
  // The temporary trigger dies with this statement and so fires, which makes acquire() answer
  // empty although the permit is free.
  const Signal cancelled = Trigger().signal();
  EXPECT_FALSE(block_on(lock.acquire(cancelled)));
  EXPECT_TRUE(block_on(lock.acquire()));
}

struct Holders {
  std::atomic<int> now = 0;
  std::atomic<bool> too_many = false;
};

Task<> hold_briefly(Semaphore slots, Signal cancel, Holders& holders) {
  const Semaphore::Permit permit = co_await slots.acquire(cancel);
  if (!permit) co_return;
  if (++holders.now > 4) holders.too_many = true;
  co_await yield();
  --holders.now;
}

TEST(Semaphore, NeitherLosesNorInventsPermitsWhenCancelsRaceGrants) {
  const Semaphore slots(4);
  Holders holders;
  for (int round = 0; round < 500; ++round) {
    const Trigger cancel;
    for (int task = 0; task < 20; ++task) spawn(hold_briefly(slots, task % 2 ? cancel.signal() : Signal(), holders));
  }
  ASSERT_TRUE(wait_until_idle(test::kPatience));
  EXPECT_FALSE(holders.too_many);

  std::vector<Semaphore::Permit> all;
  // The first four waits get full patience and the fifth only 10ms, so a lost permit ends the
  // count below 4 and an invented one takes it above.
  while (auto permit = block_on(slots.acquire(after(all.size() < 4 ? test::kPatience : 10ms)))) {
    all.push_back(std::move(permit));
  }
  EXPECT_EQ(all.size(), 4U);
}

}  // namespace
}  // namespace velmora::rt
