/*
 * Checks which thread and stack the build gets, and how the process ends when the build throws.
 */
#include "app/desktop/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

namespace velmora::desktop {
namespace {

std::size_t own_stack_size() {
  pthread_attr_t attributes;
  std::size_t size = 0;
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(ContextThread, BuildsOnItsOwnLargeStack) {
  const pthread_t caller = pthread_self();
  const shell::Context context = build_on_context_thread([&] {
    // The expectations sit inside the build because only there is the current thread the new one.
    // 8u << 20 is 8,388,608 bytes.
    EXPECT_FALSE(pthread_equal(pthread_self(), caller));
    EXPECT_GE(own_stack_size(), 8u << 20);
    return shell::Context{.identity = {.product_name = "built"}};
  });
  EXPECT_EQ(context.identity.product_name, "built");
}

TEST(ContextThread, AFailureEndsTheProcess) {
  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void.
  const auto fail = []() -> shell::Context { throw std::runtime_error("bad icon"); };
  // The call runs in a child process, so its exit leaves the test program running.
  EXPECT_EXIT(build_on_context_thread(fail), testing::ExitedWithCode(101),
              "the generated application context failed during creation: bad icon");
}

}  // namespace
}  // namespace velmora::desktop
