#include "runtime/survivors.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <optional>
#include <vector>

#include "base/files.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"
#include "runtime/child.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

/// Every process that carries `entry` in its environment and has not ended yet.
std::vector<pid_t> carrying(const std::string& entry) {
  std::vector<pid_t> found;
  for (const DirectoryEntry& process : list_directory_or_empty("/proc")) {
    if (process.name.empty() || !is_ascii_digit(process.name.front())) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(process.name));
    const auto environment = try_read_text_file("/proc/" + process.name + "/environ");
    if (!environment || !test::is_running(pid)) continue;
    for (const std::string_view variable : split(*environment, '\0')) {
      if (variable == entry) found.push_back(pid);
    }
  }
  return found;
}

/// Runs `script` in bash with `mark` in its environment, or with no mark at all.
Command marked(std::string script, const std::optional<std::string>& mark) {
  Command command{.program = "bash", .args = {"-c", std::move(script)}};
  command.env.emplace_back(kInstanceMarkVariable, mark);
  return command;
}

/// Survivors that keep forking, with parent 1 as a killed application leaves them, and one that takes a while to die
/// as a dev server holding much memory does. Whatever the code under test leaves behind is ended with the test.
class ForkingSurvivors : public testing::Test {
 protected:
  static constexpr int kSurvivors = 4;

  struct Leader {
    pid_t pid;
    UniqueFd handle;
  };

  void SetUp() override {
    for (int i = 0; i < kSurvivors; ++i) {
      survivors.push_back(leave(R"(bash -c 'echo $$ > "$0"; while :; do sleep 600 & sleep 0.01; done')"));
    }
    heavy = leave(R"(perl -e '$x = "x" x (64 << 20); open(F, ">", $ARGV[0]); print F "$$\n"; close(F); sleep 600')");
    // Each has a few children by now.
    ASSERT_TRUE(test::eventually([&] { return carrying(entry).size() >= 3 * kSurvivors; }));
  }

  void TearDown() override {
    // Each leads a process group that holds all it forked; while the leader lives, its id still names that group.
    for (const Leader& leader : leaders_) {
      pollfd ended{.fd = leader.handle.get(), .events = POLLIN};
      if (::poll(&ended, 1, 0) == 0) ::kill(-leader.pid, SIGKILL);
    }
    for (const pid_t left : carrying(entry)) ::kill(left, SIGKILL);
  }

  /// Starts `program`, which writes its id into the file named by its last argument, in a session of its own outside
  /// of this process's tree, and answers its id.
  pid_t leave(const std::string& program) {
    const std::string pid_file = sandbox.path("leader" + std::to_string(leaders_.size()));
    Child(marked(concat("( setsid ", program, " ", pid_file, " & )"), mark)).wait_blocking();
    const pid_t pid = test::wait_for_pid_file(pid_file);
    leaders_.push_back({pid, UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))});
    if (!leaders_.back().handle) throw std::runtime_error("no handle of " + std::to_string(pid));
    return pid;
  }

  const test::Sandbox sandbox;
  const std::string mark = sandbox.path("data");
  const std::string entry = concat(kInstanceMarkVariable, "=", mark);
  std::vector<pid_t> survivors;
  pid_t heavy = 0;

 private:
  std::vector<Leader> leaders_;
};

TEST_F(ForkingSurvivors, AreAllGoneWhenTheEndReturnsAndStrangersLive) {
  // Another data directory's, one whose mark only begins like this one's, and one that nothing started.
  const Child strangers[] = {Child(marked("exec sleep 600", sandbox.path("other"))),
                             Child(marked("exec sleep 600", mark + "2")),
                             Child(marked("exec sleep 600", std::nullopt))};

  EXPECT_GE(end_marked_processes(mark), 4U * kSurvivors);

  EXPECT_FALSE(test::is_running(heavy));
  EXPECT_THAT(carrying(entry), testing::IsEmpty());
  for (const pid_t survivor : survivors) EXPECT_FALSE(test::is_running(survivor));
  for (const Child& stranger : strangers) EXPECT_TRUE(test::is_running(stranger.pid()));
  for (const Child& stranger : strangers) stranger.kill_tree();
}

}  // namespace
}  // namespace velmora::rt
