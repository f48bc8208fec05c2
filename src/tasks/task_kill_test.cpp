// `kill_task` at each moment of a task's end: the kill wins until the merge commit has been made.

#include <sys/stat.h>

#include "base/files.hpp"
#include "support/git_repo.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::HasSubstr;
using testing::Not;

// Each test holds a git hook or an agent at a known moment and sends the kill there, so that the
// moment does not hang on timing.
class TaskKill : public TaskTestApp {
 protected:
  /// Makes the repository's `hook` wait, once `$PWD` is `directory`, until it is killed or the test lets it go on.
  void install_hook(const std::string& hook, const std::string& directory = "$SANDBOX/project") {
    // The pid is written only once the hook is in the wanted directory, so the file's appearance
    // tells the test that git has reached this step. The loop also ends when the sandbox is gone,
    // which keeps a leftover hook from running on.
    sandbox.write("hooks/" + hook,
                  concat("#!/bin/bash\n[ \"$PWD\" = \"", directory,
                         "\" ] || exit 0\necho $$ > \"$SANDBOX/hook.pid\"\n"
                         "while [ -d \"$SANDBOX\" -a ! -e \"$SANDBOX/go on\" ]; do sleep 0.01; done\n"));
    ::chmod(sandbox.path("hooks/" + hook).c_str(), 0755);
    repo.git({"config", "core.hooksPath", sandbox.path("hooks")});
  }

  /// Answers the process that the kill must end, when the task's own end does not wait for it.
  pid_t kill_when_started(const std::string& pid_file) {
    const pid_t started = test::wait_for_pid_file(sandbox.path(pid_file));
    EXPECT_EQ(call("kill_task", {{"id", "t"}}), nullptr);
    return started;
  }

  // Checks that no trace of the merge is left: a clean tree on main, no MERGE_HEAD, and no
  // worktree of the task.
  void expect_checkout_as_before(const std::string& readme = "readme\n") const {
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_EQ(repo.git({"branch", "--show-current"}), "main");
    EXPECT_EQ(repo.read("README.md"), readme);
    EXPECT_FALSE(sandbox.exists("project/.git/MERGE_HEAD"));
    EXPECT_FALSE(sandbox.exists("project/.velmora-worktrees/task-t"));
  }

  test::GitRepo repo{sandbox};
};

TEST_F(TaskKill, DuringTheWorktreesCreation) {
  install_agent("echo started");
  install_hook("post-checkout", "$SANDBOX/project/.velmora-worktrees/task-t");
  // Started without waiting for the answer, because the hook holds up the worktree's creation
  // until "go on" exists.
  auto started = start_call("spawn_task", task_arguments("t"));
  kill_when_started("hook.pid");
  // The worktree is made whole before the kill takes effect.
  sandbox.write("go on", "");

  EXPECT_EQ(ipc::result_json(started.get()), "\"t\"");
  EXPECT_EQ(outcome_of("t"), "cancelled");
  EXPECT_EQ(agent_starts(), 0U);
  // Its branch would hold nothing, and keep a retry under the same id from making it.
  EXPECT_FALSE(repo.has_branch("task-t"));
  EXPECT_EQ(repo.git({"worktree", "list", "--porcelain"}).find("task-t"), std::string::npos);
  expect_checkout_as_before();
  repo.git({"config", "--unset", "core.hooksPath"});
  start("t");
  // The cancelled run has already sent one "task-finished", so the retry's is the second.
  ASSERT_TRUE(test::eventually([&] { return host.events("task-finished", "t").size() == 2; }));
  EXPECT_TRUE(host.events("task-finished", "t").back().payload.at("success").as_bool());
}

TEST_F(TaskKill, DuringTheMergeBeforeItsCommit) {
  repo.git({"branch", "squad"});
  install_agent("echo work > work.txt");
  // Git runs this hook when the merge has succeeded but its commit is not yet made, the last
  // moment at which the kill can still win.
  install_hook("pre-merge-commit");
  start("t", {{"squadBranch", "squad"}});
  const pid_t hook = kill_when_started("hook.pid");

  EXPECT_TRUE(test::ends_soon(hook));
  EXPECT_EQ(outcome_of("t"), "cancelled");
  EXPECT_THAT(host.output("t"), HasSubstr("[TASK CANCELLED] Tarefa t cancelada durante o merge. Merge desfeito; o "
                                          "trabalho continua no branch 'task-t'."));
  EXPECT_EQ(repo.git({"show", "task-t:work.txt"}), "work");
  // Squad was branched from main and neither has moved, so equal commits show that no merge was
  // recorded.
  EXPECT_EQ(repo.git({"rev-parse", "squad"}), repo.git({"rev-parse", "main"}));
  expect_checkout_as_before();
}

TEST_F(TaskKill, DuringTheConflictsResolutionKeepingTheUsersEdit) {
  // The same script plays two parts: in the project folder it is the conflict's resolver and
  // hangs, elsewhere it is the task's agent and waits for "go" before it writes.
  install_agent(R"(if [ "$PWD" = "$SANDBOX/project" ]; then echo $$ > "$SANDBOX/resolver.pid"; exec sleep 600
                   else await go; echo mine > README.md; fi)");
  start("t");
  // Committed before "go" is written, so that main and the task branch both change README.md and
  // the merge must conflict.
  repo.commit("README.md", "meanwhile\n");
  sandbox.write("go", "");
  test::wait_for_pid_file(sandbox.path("resolver.pid"));
  // Written while the resolver hangs, so undoing the merge would lose this text; it has to turn up
  // in the single backup, while the checkout returns to "meanwhile".
  repo.write("README.md", "resolved by hand\n");
  kill_when_started("resolver.pid");

  EXPECT_EQ(outcome_of("t"), "cancelled");
  EXPECT_THAT(host.output("t"), Not(HasSubstr("[GIT MERGE CONFLICT]")));
  EXPECT_TRUE(host.events("merge-conflict").empty());
  expect_checkout_as_before("meanwhile\n");
  EXPECT_EQ(repo.git({"show", "task-t:README.md"}), "mine");
  const auto backups = list_directory(repo.path(".velmora-backup"));
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_EQ(repo.read(".velmora-backup/" + backups[0].name + "/README.md"), "resolved by hand\n");
}

TEST_F(TaskKill, AfterTheMergeCommitLetsTheTaskFinish) {
  install_agent("echo work > work.txt");
  // Git runs post-merge after the commit exists. The kill still ends the hook's process, but the
  // task counts as a success and its branch is removed as usual.
  install_hook("post-merge");
  start("t");
  EXPECT_TRUE(test::ends_soon(kill_when_started("hook.pid")));

  EXPECT_EQ(outcome_of("t"), "success");
  EXPECT_THAT(host.output("t"), HasSubstr("[TASK CANCELLED] Tarefa t: o pedido de cancelamento chegou depois do "
                                          "commit do merge em main; a tarefa termina com o merge feito."));
  EXPECT_EQ(repo.read("work.txt"), "work\n");
  EXPECT_FALSE(repo.has_branch("task-t"));
}

}  // namespace
}  // namespace velmora::tasks
