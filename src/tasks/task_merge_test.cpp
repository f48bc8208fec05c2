#include "runtime/spawn.hpp"
#include "support/git_repo.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::HasSubstr;

/// From `spawn_task` to the work in its target branch.
class TaskMerge : public TaskTestApp {
 protected:
  /// The task writes its name into `README.md` while `main` gets another text there. The conflict resolver is the
  /// same program, told apart by running in the project folder.
  void start_conflicting_task(std::string_view resolver) {
    install_agent(concat(R"(if [ "$PWD" = "$SANDBOX/project" ]; then NAME=resolver; )", resolver,
                         "\nelse await go; echo working; echo $NAME > README.md; fi"));
    start("t");
    repo.commit("README.md", "meanwhile\n");
    sandbox.write("go", "");
  }

  void expect_work_only_on_its_branch(const std::string& readme_on_main) {
    EXPECT_EQ(repo.git({"show", "task-t:README.md"}), "t");
    EXPECT_EQ(repo.read("README.md"), readme_on_main);
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_FALSE(sandbox.exists("project/.velmora-worktrees/task-t"));
  }

  test::GitRepo repo{sandbox};
};

TEST_F(TaskMerge, TestedWorkLandsOnTheSquadBranchUnderTheAgentsRole) {
  repo.git({"branch", "squad"});
  install_agent("echo done > feature.txt");
  save_agent("ab12cd34ef", "backend");

  EXPECT_EQ(run("ab12cd34ef", {{"squadBranch", "squad"}, {"testCmd", "test -f feature.txt"}}), "success");

  EXPECT_EQ(repo.git({"show", "squad:feature.txt"}), "done");
  EXPECT_EQ(repo.git({"log", "--topo-order", "--format=%s", "main..squad"}),
            "merge agent: backend into squad\nagent: backend (ab12cd34)");
  EXPECT_FALSE(repo.has_branch("task-ab12cd34"));
  EXPECT_FALSE(sandbox.exists("project/.velmora-worktrees/task-ab12cd34"));
}

TEST_F(TaskMerge, AFailedTasksWorkIsKeptButNotMerged) {
  install_agent("echo $NAME > README.md");

  EXPECT_EQ(run("t", {{"testCmd", "false"}}), "quality_gate");

  EXPECT_EQ(repo.git({"log", "--format=%s", "main..task-t"}), "wip: unmerged agent work (t)");
  EXPECT_EQ(repo.read("README.md"), "readme\n");
}

TEST_F(TaskMerge, AConflictThatStaysIsReportedAndFailsTheTask) {
  save_agent("t", "dev");
  start_conflicting_task("exit 1");

  EXPECT_EQ(outcome_of("t"), "git_conflict");
  EXPECT_EQ(host.wait_for("merge-conflict"), "task-t:README.md");
  EXPECT_THAT(host.output("t"), HasSubstr("working\r\n\n[GIT MERGE CONFLICT] Merge de task-t em main falhou."));
  EXPECT_EQ(stored_log("t"), host.output("t"));
  EXPECT_EQ(host.events().back().name, "task-finished");
  EXPECT_THAT(sql("SELECT status FROM active_agents"), testing::ElementsAre("failed"));
  expect_work_only_on_its_branch("meanwhile\n");
}

TEST_F(TaskMerge, TheConflictResolverIsPausedAndKilledAsTheTask) {
  start_conflicting_task(kHangWithGrandchild);
  const ProcessTree resolver = wait_for_tree("resolver");

  ASSERT_TRUE(test::eventually([&] { return refusal("pause_pane", {{"id", "t"}}) == "<no error>"; }));
  EXPECT_TRUE(test::eventually([&] { return test::process_state(resolver.leader) == 'T'; }));
  call("kill_task", {{"id", "t"}});

  EXPECT_NE(outcome_of("t"), "success");
  EXPECT_TRUE(resolver.ends_soon());
  expect_work_only_on_its_branch("meanwhile\n");
}

TEST_F(TaskMerge, ATaskKilledBeforeItsTurnToMergeKeepsItsWorkOnItsBranch) {
  install_agent("await go; echo $NAME > README.md");
  start("t");
  const auto another_merge = rt::block_on(registry().worktree_lock(folder).acquire());
  sandbox.write("go", "");
  ASSERT_TRUE(test::eventually([&] { return repo.git({"log", "--format=%s", "main..task-t"}) == "agent: agent (t)"; }));

  EXPECT_EQ(call("kill_task", {{"id", "t"}}), nullptr);

  EXPECT_EQ(outcome_of("t"), "cancelled");
  expect_work_only_on_its_branch("readme\n");
}

TEST_F(TaskMerge, FourTasksThatStartAndEndTogetherAllLand) {
  repo.git({"checkout", "-b", "squad"});
  install_agent("echo $NAME > $NAME.txt; echo ready; await go");
  const std::string ids[] = {"a", "b", "c", "d"};

  for (const std::string& id : ids) start_call("spawn_task", task_arguments(id, {{"squadBranch", "squad"}}));
  for (const std::string& id : ids) host.wait_for_output(id, "ready");
  sandbox.write("go", "");

  for (const std::string& id : ids) {
    EXPECT_EQ(outcome_of(id), "success") << host.output(id);
    EXPECT_EQ(repo.git({"show", "squad:" + id + ".txt"}), id);
  }
  EXPECT_EQ(repo.git({"rev-list", "--count", "main..squad"}), "8");
  EXPECT_EQ(repo.git({"branch", "--list", "task-*"}), "");
}

}  // namespace
}  // namespace velmora::tasks
