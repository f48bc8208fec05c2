/*
 * Runs the control commands against real processes: sessions started through the application,
 * tasks put straight into the registry, and a chat call. The checks look at the state of the
 * processes themselves, and at ids shared by a session and a task, to pin down exactly what each
 * command reaches.
 */
#include "agents/control.hpp"

#include <gtest/gtest.h>

#include "runtime/child.hpp"
#include "support/processes.hpp"
#include "support/test_app.hpp"

namespace velmora::agents {
namespace {

class Control : public test::TestApp, public testing::Test {
 protected:
  // The background sleep is a child of the agent and writes its id into the agent's working
  // folder, so watching it shows whether a signal reached more than the agent itself. `wait` keeps
  // the agent alive meanwhile.
  Control() { sandbox.install_program("claude", "sleep 600 & echo $! > helper.pid; wait"); }

  /// Starts a session named after its folder; answers the id of a process that the agent has started.
  pid_t start_session(const std::string& folder) {
    call("spawn_agent", {{"folder", sandbox.make_directory(folder)}, {"id", folder}});
    return test::wait_for_pid_file(sandbox.path(folder + "/helper.pid"));
  }

  /// What a runner puts into the registry.
  struct RegisteredTask {
    RegisteredTask(PtyState& registry, const std::string& id)
        : run(registry.begin_task(id)), tracked(registry.track_task_process(run, process.pid())) {}

    // The order of the members matters: the process must exist before its id is registered, and,
    // as members are destroyed in reverse, the entry leaves the registry before the process is
    // reaped.
    rt::Child process{rt::Command{.program = "sleep", .args = {"600"}}};
    TaskRun run;
    PtyState::Registration tracked;
  };

  // Linux reports "T" for a process stopped by a signal.
  static bool is_stopped(pid_t pid) { return test::process_state(pid) == 'T'; }

  PtyState& registry = state<PtyState>();
};

TEST_F(Control, KillingASessionEndsItsTreeOnceAndSparesATaskOfTheSameId) {
  const pid_t helper = start_session("a");
  const RegisteredTask task(registry, "a");

  EXPECT_EQ(call("kill_agent", {{"id", "a"}}), nullptr);
  EXPECT_EQ(refusal("kill_agent", {{"id", "a"}}), "Agent not found");
  EXPECT_TRUE(test::ends_soon(helper));
  // Lets everything settle first, so that a second exit event arriving late would be counted.
  wait_until_idle();
  EXPECT_EQ(host.events("pty-exit", "a").size(), 1U);
  // Sessions and tasks are kept in separate maps, so the shared id does not link them.
  EXPECT_FALSE(task.run.cancel.fired());
  EXPECT_TRUE(test::is_running(task.process.pid()));
}

TEST_F(Control, PauseStopsTheWholeGroupOfASessionBeforeATaskOfTheSameId) {
  const pid_t helper = start_session("a");
  const RegisteredTask task(registry, "a");

  call("pause_pane", {{"id", "a"}});
  EXPECT_TRUE(test::eventually([&] { return is_stopped(helper); }));
  EXPECT_FALSE(is_stopped(task.process.pid()));
  call("resume_pane", {{"id", "a"}});
  EXPECT_TRUE(test::eventually([&] { return !is_stopped(helper); }));

  call("kill_agent", {{"id", "a"}});
  // With the session gone, the same id now falls through to the task. Signalling a group fails for
  // it, and the signal goes to the single process instead.
  call("pause_pane", {{"id", "a"}});
  EXPECT_TRUE(test::eventually([&] { return is_stopped(task.process.pid()); })) << "it leads no group";
  EXPECT_EQ(refusal("resume_pane", {{"id", "b"}}), "Pane ou tarefa 'b' não encontrada ou inativa");
}

TEST_F(Control, PauseNeverSignalsTheApplicationsOwnGroup) {
  // An id of 0 counts as found but is not signalled; passing it on would stop the test program
  // itself.
  const auto tracked = registry.track_task_process(registry.begin_task("t"), 0);
  EXPECT_EQ(call("pause_pane", {{"id", "t"}}), nullptr);
}

TEST_F(Control, KillingAFolderReachesWhatIsInOrBelowItOnly) {
  const pid_t inside = start_session("p/app");
  const pid_t below = start_session("p/app/sub");
  // Shares the text "p/app" with the target without lying below it, which a plain prefix
  // comparison would get wrong.
  const pid_t sibling = start_session("p/app2");
  // "/tmp/.." becomes the root only once it is resolved, so the check has to look at the resolved
  // path.
  for (const char* root : {"/", "", "/tmp/.."}) {
    EXPECT_EQ(refusal("kill_folder_processes", {{"folder", root}}),
              "Caminho raiz não permitido para encerrar processos");
  }

  call("kill_folder_processes", {{"folder", sandbox.link("alias", sandbox.path("p/app"))}});
  EXPECT_TRUE(test::ends_soon(inside));
  EXPECT_TRUE(test::ends_soon(below));
  EXPECT_TRUE(test::is_running(sibling));
}

TEST_F(Control, ShutdownEndsSessionsTasksAndChats) {
  const pid_t session = start_session("a");
  const RegisteredTask task(registry, "t");
  auto chat = start_call("chat_redazir", {{"folder", sandbox.make_directory("chat")}, {"prompt", ""}, {"model", ""}});
  const pid_t chat_helper = test::wait_for_pid_file(sandbox.path("chat/helper.pid"));
  // The helper's file can appear before the chat's process id is registered, and a shutdown in
  // between would miss the chat.
  ASSERT_TRUE(
      test::eventually([&] { return registry.chat_pids.with([](const auto& pids) { return !pids.empty(); }); }));

  call("kill_all_agents");
  for (const pid_t pid : {session, task.process.pid(), chat_helper}) EXPECT_TRUE(test::ends_soon(pid));
  EXPECT_TRUE(task.run.cancel.fired());
  EXPECT_TRUE(chat.get().ok);
  EXPECT_EQ(refusal("kill_task", {{"id", "t"}}), "Task not found");
}

TEST_F(Control, APoisonedMapIsPassedOverWhereThatCanStillHelp) {
  const RegisteredTask paused(registry, "paused");
  const RegisteredTask killed(registry, "killed");
  // The map of task process ids stays healthy, which is what the commands below can still work
  // with.
  test::poison(registry.sessions);
  test::poison(registry.task_cancels);

  EXPECT_EQ(refusal("kill_agent", {{"id", "a"}}), kPoisonedLock);
  EXPECT_EQ(refusal("kill_folder_processes", {{"folder", sandbox.home()}}), kPoisonedLock);
  // Reports the poisoned lock, yet still goes on to kill the process.
  EXPECT_EQ(refusal("kill_task", {{"id", "killed"}}), kPoisonedLock);
  EXPECT_TRUE(test::ends_soon(killed.process.pid()));
  // The unreadable session map counts as "not found", so the search moves on to the tasks.
  EXPECT_EQ(call("pause_pane", {{"id", "paused"}}), nullptr);
  EXPECT_EQ(call("kill_all_agents"), nullptr);
  EXPECT_TRUE(test::ends_soon(paused.process.pid()));
}

}  // namespace
}  // namespace velmora::agents
