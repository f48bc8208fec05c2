// The application as a user's machine treats it: started twice, killed with SIGKILL, restarted.

#include <signal.h>

#include "app/backend.hpp"
#include "base/json.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/git_repo.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Leaves a process that stands for the agent and a grandchild that has left its tree: forked twice, in a session of
/// its own, with parent 1. The files are named after `$NAME`.
constexpr const char* kDaemonizingAgent = R"(
  echo $$ > "$SANDBOX/$NAME.pid"
  ( setsid bash -c 'echo $$ > "$0"; exec sleep 600' "$SANDBOX/$NAME.grandchild" & )
  sleep 600)";

/// The back end in this process holds the sandbox's `data`; the application that the tests start, kill and restart
/// as a process of its own works on `crashed`.
class Application : public tasks::TaskTestApp {
 protected:
  /// Runs one command in a start of its own and answers what it printed, or "error: " and its error.
  std::string invoke(const std::string& data, std::string command, const json::object& arguments = {}) {
    const rt::Output output = rt::block_on(
        rt::run_command({.program = INVOKE_PROGRAM, .args = {data, std::move(command), to_json_text(arguments)}}));
    return output.success() ? output.out : "error: " + output.err;
  }

  /// A start that goes on until the work that the command started ends, or it is killed.
  rt::Child start_application(std::string command, const json::object& arguments) {
    rt::Command start{.program = INVOKE_PROGRAM, .args = {crashed, std::move(command), to_json_text(arguments)}};
    start.out = start.err = rt::Command::Stdio::kNull;
    return rt::Child(start);
  }

  static void kill_application(const rt::Child& application) {
    ::kill(application.pid(), SIGKILL);
    application.wait_blocking();
  }

  std::string crashed = sandbox.path("crashed");
  test::GitRepo repo{sandbox};
};

TEST_F(Application, ASecondStartLeavesTheRunningTaskAlone) {
  install_agent(R"(echo $$ > "$SANDBOX/agent.pid"; await go; echo work > work.txt)");
  save_agent("t", "dev");
  start("t");
  const pid_t agent = test::wait_for_pid_file(sandbox.path("agent.pid"));

  EXPECT_EQ(invoke(sandbox.path("data"), "get_saved_agents"), "error: O Velmora KRO já está em execução.\n");

  EXPECT_TRUE(test::is_running(agent));
  EXPECT_TRUE(sandbox.exists("project/.velmora-worktrees/task-t"));
  EXPECT_THAT(sql("SELECT status FROM active_agents"), ElementsAre("working"));
  sandbox.write("go", "");
  EXPECT_EQ(outcome_of("t"), "success");
  EXPECT_EQ(repo.read("work.txt"), "work\n");
}

TEST_F(Application, ClosingTheWindowEndsWhatLeftTheTaskTree) {
  install_agent(kDaemonizingAgent);
  start("agent");
  const ProcessTree tree = wait_for_tree("agent");

  backend().stop_everything();

  EXPECT_TRUE(tree.ends_soon());
  EXPECT_EQ(outcome_of("agent"), "cancelled");
}

/// Each case starts something that leaves a process tree, with a grandchild that has left it, named after the case.
class Survivors : public Application, public testing::WithParamInterface<const char*> {
 protected:
  rt::Child start_case() {
    const std::string name = GetParam();
    if (name == "agent") {
      install_agent(kDaemonizingAgent);
      return start_application("spawn_task", task_arguments("agent"));
    }
    if (name == "resolver") {
      install_agent(concat(R"(if [ "$PWD" = "$SANDBOX/project" ]; then NAME=resolver; )", kDaemonizingAgent,
                           "\nelse await go; echo mine > README.md; fi"));
      rt::Child application = start_application("spawn_task", task_arguments("t"));
      EXPECT_TRUE(test::eventually([&] { return agent_starts() == 1; }));
      repo.commit("README.md", "meanwhile\n");
      sandbox.write("go", "");
      return application;
    }
    if (name == "chat") {
      install_agent(kDaemonizingAgent);
      return start_application("chat_redazir", {{"folder", folder}, {"prompt", "chat"}, {"model", ""}});
    }
    sandbox.install_program("npm", concat("NAME=server\n", kDaemonizingAgent));
    sandbox.write("project/package.json", R"({"scripts":{"dev":"vite"}})");
    return start_application("start_preview_server", {{"folder", folder}});
  }
};

TEST_P(Survivors, TheNextStartEndsWhatAKilledApplicationLeftRunning) {
  // Not ours, though it runs the same program as the agents: one that another data directory started, and one that
  // nothing started.
  rt::Child other = rt::Child(rt::Command{
      .program = "bash", .args = {"-c", "VELMORA_INSTANCE=" + sandbox.path("other") + " exec sleep 600"}});
  rt::Child stranger = rt::Child(rt::Command{.program = "bash", .args = {"-c", "unset VELMORA_INSTANCE; exec sleep 600"}});

  const rt::Child application = start_case();
  const ProcessTree tree = wait_for_tree(GetParam());
  kill_application(application);
  EXPECT_TRUE(test::is_running(tree.leader));
  EXPECT_TRUE(test::is_running(tree.grandchild));

  EXPECT_EQ(invoke(crashed, "get_effort"), "\"high\"\n");
  EXPECT_TRUE(tree.ends_soon());
  EXPECT_TRUE(test::is_running(other.pid()));
  EXPECT_TRUE(test::is_running(stranger.pid()));
}

INSTANTIATE_TEST_SUITE_P(, Survivors, testing::Values("agent", "resolver", "chat", "server"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmora
