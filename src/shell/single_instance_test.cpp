/*
 * Runs both ends of the socket in one process and one thread, each test in a temporary directory
 * of its own. Starts are counted by the listener's callback, which runs only while sees turns the
 * main context.
 */
#include "shell/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace velmora::shell {
namespace {

class LaterStartsTest : public testing::Test {
 protected:
  LaterStartsTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
    // g_mkdtemp fills in the pattern in place, and directory copies the result before the pattern
    // goes.
    directory = g_mkdtemp(pattern.data());
    path = directory + "/velmora.sock";
  }
  ~LaterStartsTest() override { std::filesystem::remove_all(directory); }

  /// Runs the default main context until `count` starts have been seen, for at most a few seconds.
  bool sees(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (starts < count && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    return starts == count;
  }

  std::string directory;
  std::string path;
  int starts = 0;
};

TEST_F(LaterStartsTest, EachLaterStartReachesTheRunningOneUntilItEnds) {
  {
    // A socket that a killed holder left behind is replaced.
    const LaterStarts killed(path, [] {});
  }
  {
    const LaterStarts running(path, [this] { ++starts; });
    // Both calls succeed before the loop has run once: the kernel queues the connections until
    // they are accepted.
    EXPECT_TRUE(forward_to_running_instance(path));
    EXPECT_TRUE(forward_to_running_instance(path));
    EXPECT_TRUE(sees(2));
  }
  // The socket file still exists, but nobody listens on it, so connecting is refused.
  EXPECT_FALSE(forward_to_running_instance(path));
}

TEST_F(LaterStartsTest, APathTooLongForASocketOnlyLosesTheForwarding) {
  const std::string long_path = directory + "/" + std::string(200, 'x');
  const LaterStarts running(long_path, [this] { ++starts; });
  EXPECT_FALSE(forward_to_running_instance(long_path));
  EXPECT_FALSE(forward_to_running_instance(directory + "/none.sock"));
}

}  // namespace
}  // namespace velmora::shell
