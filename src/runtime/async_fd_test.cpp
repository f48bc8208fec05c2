#include "runtime/async_fd.hpp"

#include <gtest/gtest.h>
#include <sys/eventfd.h>

#include <atomic>
#include <vector>

#include "runtime/spawn.hpp"

namespace velmora::rt {
namespace {

AsyncFd event_counter(unsigned count) { return AsyncFd(UniqueFd(::eventfd(count, EFD_CLOEXEC))); }

/// Each silent descriptor is opened right after a readable one was closed, whose event may still be on its way.
Task<> count_false_alarms(std::atomic<int>& false_alarms) {
  for (int round = 0; round < 5000; ++round) {
    event_counter(1).readable();
    AsyncFd silent = event_counter(0);
    const Signal readable = silent.readable();
    co_await yield();
    if (readable.fired()) ++false_alarms;
  }
}

TEST(AsyncFd, TheEventOfAClosedDescriptorNeverReachesAnother) {
  std::atomic<int> false_alarms = 0;
  const std::vector<Signal> tasks{spawn(count_false_alarms(false_alarms)), spawn(count_false_alarms(false_alarms))};
  for (const Signal& task : tasks) task.wait_blocking();
  EXPECT_EQ(false_alarms, 0);
}

TEST(AsyncFd, ClosingEndsAWait) {
  const Signal readable = event_counter(0).readable();
  readable.wait_blocking();
}

}  // namespace
}  // namespace velmora::rt
