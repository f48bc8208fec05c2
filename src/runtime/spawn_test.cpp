/*
 * Exercises tasks from the outside: long chains of awaits, errors crossing from the blocking pool
 * to the caller, aborting a spawned task through its signal, and many jobs blocking at the same
 * time.
 */
#include "runtime/spawn.hpp"

#include <gtest/gtest.h>

#include <latch>

#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

using namespace std::chrono_literals;

Task<int> one() { co_return 1; }

Task<int> count_to(int limit) {
  int sum = 0;
  while (sum < limit) sum += co_await one();
  co_return sum;
}

TEST(Task, AMillionAwaitsThatNeverWaitDoNotGrowTheStack) { EXPECT_EQ(block_on(count_to(1'000'000)), 1'000'000); }

Task<int> fail_after_a_wait() {
  co_await yield();
  co_return co_await run_blocking([]() -> int { throw Error("refused"); });
}

TEST(Task, AnErrorTravelsFromTheBlockingPoolToTheOutermostAwaiter) {
  EXPECT_EQ(test::error_of([] { block_on(fail_after_a_wait()); }), "refused");
}

Task<> hold_until(std::shared_ptr<int>, Signal abort) { co_await sleep_for(1h, abort); }

TEST(Spawn, AWaitForATaskCanTimeOutAndAnAbortedTaskReleasesItsArguments) {
  const Trigger abort;
  const auto held = std::make_shared<int>();
  const Signal ended = spawn(hold_until(held, abort.signal()));
  // Position 1 is the timer: the task is still in its one-hour sleep, so `ended` has not fired.
  EXPECT_EQ(block_on(first_of({ended, after(10ms)})), 1U);
  EXPECT_FALSE(wait_until_idle(1ms));

  abort.fire();
  ended.wait_blocking();
  // Only the test's own pointer is left, because a task's arguments are released before its end
  // signal fires.
  EXPECT_EQ(held.use_count(), 1);
}

Task<> meet(std::latch& everyone) {
  co_await run_blocking([&] { everyone.arrive_and_wait(); });
}

TEST(Spawn, BlockedJobsHoldUpNeitherTheWorkersNorEachOther) {
  constexpr int kJobs = 64;
  // Opens only when all 64 jobs are blocked in it together, so a pool that capped its threads
  // below 64 would never finish.
  std::latch everyone(kJobs);
  for (int job = 0; job < kJobs; ++job) spawn(meet(everyone));
  EXPECT_TRUE(wait_until_idle(test::kPatience));
}

}  // namespace
}  // namespace velmora::rt
