#include "runtime/child.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "base/files.hpp"
#include "runtime/spawn.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

using namespace std::string_literals;

class ChildProcess : public test::Sandbox, public testing::Test {
 protected:
  Command script(std::string text) const {
    return {.program = "bash", .args = {"-c", std::move(text)}, .directory = path()};
  }
  static Output run(Command command) { return block_on(run_command(std::move(command))); }
};

TEST_F(ChildProcess, GetsItsOwnPathEnvironmentAndDirectory) {
  install_program("tool", "echo from the application PATH");
  link("elsewhere/tool", install_program("other", R"sh(echo "$1|$KEPT|${DROPPED-gone}|$SET|$PWD|$(</dev/stdin)")sh"));
  write("not-executable/tool", "");
  set_env("KEPT", "kept");
  set_env("DROPPED", "x");
  Command command{.program = "tool", .args = {"a b"}, .directory = home()};
  command.set_env("PATH", "/missing:" + path("not-executable") + ":../elsewhere");
  command.set_env("SET", "first");
  command.set_env("SET", "last");
  command.remove_env("DROPPED");

  EXPECT_EQ(run(command).out, "a b|kept|gone|last|" + home() + "|\n");
}

TEST_F(ChildProcess, ReadsAnInputOfAnySizeToItsEnd) {
  Command command = script("wc -c; tail -c 4");
  command.input = std::string(300'000, 'x') + "end.";
  EXPECT_EQ(run(command).out, "300004\nend.");
  command.input = "";
  EXPECT_EQ(run(command).out, "0\n");
}

TEST_F(ChildProcess, InheritsNeitherIgnoredSignalsNorStrayDescriptors) {
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  const UniqueFd stray(::dup2(STDERR_FILENO, 200));
  const Output output = run(script("test -e /proc/$$/fd/200 && exit 1; kill -PIPE $$"));
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(output.status.text(), "signal: 13 (SIGPIPE)");
}

TEST_F(ChildProcess, TellsAnExitCodeFromASignalAndFromAFailureToStart) {
  EXPECT_EQ(run(script("exit 137")).status.text(), "exit status: 137");
  EXPECT_EQ(run(script("kill -9 $$")).status.text(), "signal: 9 (SIGKILL)");

  write("home/.local/bin/plain-file", "");
  const std::pair<Command, std::string> failures[] = {
      {{.program = "no-such-program"}, "No such file or directory (os error 2)"},
      {{.program = ""}, "No such file or directory (os error 2)"},
      {{.program = "true", .directory = path("missing")}, "No such file or directory (os error 2)"},
      {{.program = "plain-file"}, "Permission denied (os error 13)"},
      {{.program = "true", .args = {"a\0b"s}}, "Invalid argument (os error 22)"},
  };
  for (const auto& [command, text] : failures) {
    const Output output = run(command);
    EXPECT_EQ(output.run_error, text) << command.program;
    EXPECT_FALSE(output.success());
  }
}

TEST_F(ChildProcess, NeitherPipeCanStallIt) {
  const Output output = run(script("head -c 1000000 /dev/zero >&2; head -c 2000000 /dev/zero; printf '\\377' >&2"));
  EXPECT_TRUE(output.success());
  EXPECT_EQ(output.out.size(), 2'000'000U);
  EXPECT_EQ(output.err, std::string(1'000'000, '\0') + "\uFFFD");
}

Task<> fire_when_written(std::string pid_file, [[maybe_unused]] Trigger trigger) {
  co_await run_blocking([&] { test::wait_for_pid_file(pid_file); });
}

TEST_F(ChildProcess, AnInterruptKillsTheWholeTreeEvenWhileItFloodsThePipe) {
  Trigger interrupt;
  const Signal interrupted = interrupt.signal();
  spawn(fire_when_written(path("pid"), std::move(interrupt)));
  const Output output =
      block_on(run_command(script("setsid sleep 600 & echo $! >pid; while :; do echo y; done"), interrupted));

  EXPECT_TRUE(output.interrupted);
  EXPECT_FALSE(output.success());
  EXPECT_TRUE(test::ends_soon(test::wait_for_pid_file(path("pid"))));
}

TEST_F(ChildProcess, LeadsAGroupOnRequestAndIsKilledAndReapedWithItsHandle) {
  Command command{.program = "sleep", .args = {"600"}};
  EXPECT_EQ(::getpgid(Child(command).pid()), ::getpgrp());

  command.grouping = Command::Grouping::kOwnGroup;
  std::optional<Child> child(std::in_place, command);
  const pid_t pid = child->pid();
  EXPECT_EQ(::getpgid(pid), pid);
  EXPECT_FALSE(child->exited().fired());
  child.reset();
  EXPECT_EQ(test::process_state(pid), '\0');
}

Task<> run_true(std::atomic<int>& succeeded) {
  for (int i = 0; i < 25; ++i) succeeded += (co_await run_command({.program = "true"})).success();
}

TEST_F(ChildProcess, ManyAtOnceAllEndAndLeakNoDescriptor) {
  run({.program = "true"});
  const std::size_t descriptors = list_directory("/proc/self/fd").size();
  std::atomic<int> succeeded = 0;
  for (int task = 0; task < 16; ++task) spawn(run_true(succeeded));
  ASSERT_TRUE(wait_until_idle(test::kPatience));
  EXPECT_EQ(succeeded, 16 * 25);
  EXPECT_EQ(list_directory("/proc/self/fd").size(), descriptors);
}

}  // namespace
}  // namespace velmora::rt
