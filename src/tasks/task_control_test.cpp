/*
 * Runs tasks whose agent is a shell script and checks what killing, pausing and shutting down do
 * to real processes. A test mostly waits for the agent's process tree, calls a command, and then
 * compares the recorded outcome with the state of the processes. Without that wait a command could
 * arrive before there is a tree to act on.
 */
#include "app/backend.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

class TaskControl : public TaskTestApp {
 protected:
  TaskControl() { install_agent(kHangWithGrandchild); }

  ProcessTree start_saved_task_in(const std::string& id, std::string_view place) {
    folder = sandbox.make_directory(place);
    save_agent(id, "dev");
    return wait_for_tree(start(id));
  }
};

TEST_F(TaskControl, KillingARunningTaskCancelsItAndEndsItsTree) {
  const ProcessTree tree = wait_for_tree(start("t"));

  EXPECT_EQ(call("kill_task", {{"id", "t"}}), nullptr);

  EXPECT_EQ(outcome_of("t"), "cancelled") << "although its process dies of SIGKILL";
  EXPECT_TRUE(tree.ends_soon());
}

TEST_F(TaskControl, AFinishedTaskIsOutOfReach) {
  ASSERT_EQ(run("t", {{"provider", "mock"}}), "success");

  EXPECT_EQ(refusal("kill_task", {{"id", "t"}}), "Task not found");
  EXPECT_EQ(refusal("pause_pane", {{"id", "t"}}), "Pane ou tarefa 't' não encontrada ou inativa");
}

TEST_F(TaskControl, PausingStopsTheWholeGroupUntilItIsResumedOrKilled) {
  // `wait` keeps the shell alive beside its child, so that there are two processes to stop.
  install_agent(R"(sleep 600 & echo $! > "$SANDBOX/t.grandchild"; echo $$ > "$SANDBOX/t.pid"; wait)");
  const ProcessTree tree = wait_for_tree(start("t"));
  // Both processes must show the state in the same poll: 'T' is stopped, 'S' is sleeping.
  const auto comes_to = [&](char state) {
    return test::eventually(
        [&] { return test::process_state(tree.leader) == state && test::process_state(tree.grandchild) == state; });
  };

  ASSERT_TRUE(test::eventually([&] { return refusal("pause_pane", {{"id", "t"}}) == "<no error>"; }));
  EXPECT_TRUE(comes_to('T'));
  call("resume_pane", {{"id", "t"}});
  EXPECT_TRUE(comes_to('S'));

  // A stopped process acts on SIGKILL but leaves SIGTERM pending, so killing a paused task is a
  // case of its own.
  call("pause_pane", {{"id", "t"}});
  call("kill_task", {{"id", "t"}});
  EXPECT_EQ(outcome_of("t"), "cancelled");
  EXPECT_TRUE(tree.ends_soon());
}

TEST_F(TaskControl, KillingAFoldersProcessesReachesTheSavedTasksInAndBelowIt) {
  const ProcessTree inside = start_saved_task_in("inside", "p/app");
  const ProcessTree below = start_saved_task_in("below", "p/app/sub");
  // "p/app2" begins with the text "p/app" but is not below it, so a bare prefix comparison would
  // kill this task too.
  const ProcessTree beside = start_saved_task_in("beside", "p/app2");

  call("kill_folder_processes", {{"folder", sandbox.path("p/app")}});

  EXPECT_EQ(outcome_of("inside"), "cancelled");
  EXPECT_EQ(outcome_of("below"), "cancelled");
  EXPECT_TRUE(inside.ends_soon() && below.ends_soon());
  EXPECT_TRUE(test::is_running(beside.leader));
  EXPECT_THAT(sql("SELECT id FROM active_agents WHERE status = 'working'"), testing::ElementsAre("beside"));
}

TEST_F(TaskControl, ClosingTheApplicationEndsEveryTaskAndStartsNoWaitingOne) {
  std::vector<ProcessTree> trees;
  // The four trees are up before the fifth task starts, so it has to wait; four agent starts at
  // the end prove that it never ran.
  for (const char* id : {"a", "b", "c", "d"}) trees.push_back(wait_for_tree(start(id)));
  start("waiting");

  backend().stop_everything();

  for (const ProcessTree& tree : trees) EXPECT_TRUE(tree.ends_soon());
  for (const char* id : {"a", "b", "c", "d", "waiting"}) EXPECT_EQ(outcome_of(id), "cancelled");
  EXPECT_EQ(agent_starts(), 4U);
}

}  // namespace
}  // namespace velmora::tasks
