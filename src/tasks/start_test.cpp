/*
 * Checks what spawn_task does before a runner takes over: which arguments it refuses, how it names
 * the task, its log and its worktree, and how it fills git's exclude file. The scripted agent
 * prints its working directory, so the output of a task tells where it ran. Tests of a refusal
 * also look for traces, since a start that fails should leave no folder, registration or lock
 * behind.
 */
#include "tasks/start.hpp"

#include "support/git_repo.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The file's whole content when it was missing or empty before; the order of the entries counts.
const std::string kAllExcludes =
    ".velmora-worktrees\n.velmora-backup\nnode_modules\n.next\ndist\ntarget\n.turbo\nbuild\n.velmora\n";

class TaskStart : public TaskTestApp {
 protected:
  TaskStart() { install_agent(R"(echo "$PWD")"); }

  std::string refusal_of(const json::object& changes) { return refusal("spawn_task", task_arguments("t", changes)); }
};

TEST_F(TaskStart, RefusesUnsafeArgumentsBeforeItTouchesTheFolder) {
  // The blanks are trimmed before the prefix is looked for, so " custom:bash " is checked as
  // "bash".
  EXPECT_THAT(refusal_of({{"provider", " custom:bash "}}), StartsWith("Provider customizado 'bash' não permitido"));
  EXPECT_EQ(refusal_of({{"squadBranch", "--orphan"}}), "Referência base Git inválida");
  // The explicit length of 3 keeps the NUL, at which a plain literal would end.
  EXPECT_EQ(refusal_of({{"taskId", std::string("a\0b", 3)}}), "Nome de branch inválido");
  for (const char* unsafe : {"", "project", "/", "/etc"}) EXPECT_NE(refusal_of({{"folder", unsafe}}), "<no error>");

  // A start that gets as far as the excludes makes this directory even where there is no
  // repository, so its absence shows that the refusals came first.
  EXPECT_FALSE(sandbox.exists("project/.git"));
  EXPECT_EQ(agent_starts(), 0U);
}

TEST_F(TaskStart, RefusesAFolderThatIsMissingOrAFileAndCreatesNothing) {
  const std::string missing = sandbox.path("missing/project");
  const std::string file = sandbox.write("file.txt", "x");
  EXPECT_EQ(refusal_of({{"folder", missing}}), "A pasta '" + missing + "' não existe.");
  EXPECT_EQ(refusal_of({{"folder", file}}), "'" + file + "' não é uma pasta.");
  EXPECT_FALSE(sandbox.exists("missing"));
  EXPECT_EQ(sandbox.read("file.txt"), "x");
  EXPECT_EQ(agent_starts(), 0U);
}

TEST_F(TaskStart, KeepsTheGivenIdOrMakesOneAndKeysTheLogByTheSquadBranch) {
  EXPECT_EQ(start("ab12cd34ef ", {{"squadBranch", "squad-run-1"}}), "ab12cd34ef ");
  // A blank id is replaced by a UUID, 36 characters with its hyphens. The empty squad branch still
  // counts as given and leaves a bare ":" before the id in the log's key, while null leaves the id
  // alone.
  const std::string made = start(" ", {{"squadBranch", ""}});
  EXPECT_EQ(made.size(), 36U);
  start("plain", {{"squadBranch", nullptr}});
  wait_until_idle();

  EXPECT_THAT(sql("SELECT id FROM task_logs ORDER BY id"), ElementsAre(":" + made, "plain", "squad-run-1:ab12cd34ef "));
}

TEST_F(TaskStart, RunsInTheFolderItselfWithoutARepositoryOrWithoutACommit) {
  EXPECT_EQ(run("plain"), "success");
  EXPECT_EQ(host.output("plain"), folder + "\r\n");
  EXPECT_EQ(sandbox.read("project/.git/info/exclude"), kAllExcludes);

  // A repository without a commit has no HEAD to verify, hence nothing to base a worktree on.
  test::git_in(folder, {"init"});
  EXPECT_EQ(run("unborn"), "success");
  EXPECT_EQ(host.output("unborn"), folder + "\r\n");
}

TEST_F(TaskStart, GivesATaskAWorktreeOfItsBaseThatIsLiveUntilItsEnd) {
  const test::GitRepo repo(sandbox);
  repo.git({"branch", "squad"});
  // Moves HEAD past the squad branch; if both named one commit, the comparison below would prove
  // nothing.
  repo.commit("later.txt", "not on the squad branch");
  install_agent(R"(echo "$PWD"; await go)");
  // The short id is cut at 8 bytes. The "ç" takes bytes 8 and 9, so it is dropped whole and
  // "1234567" remains.
  const std::string worktree = repo.path(".velmora-worktrees/task-1234567");

  const std::string id = start("1234567ç-cut-at-a-character", {{"squadBranch", "squad"}});

  host.wait_for_output(id, worktree + "\r\n");
  EXPECT_EQ(test::git_in(worktree, {"branch", "--show-current"}), "task-1234567");
  EXPECT_EQ(test::git_in(worktree, {"rev-parse", "HEAD"}), repo.git({"rev-parse", "squad"}));
  EXPECT_TRUE(sandbox.exists(worktree + "/.gitignore"));
  // The worktree lies inside the project, yet the excludes keep it out of the user's status.
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  EXPECT_TRUE(registry().live_worktrees.is_live(worktree));

  sandbox.write("go", "");
  wait_until_idle();
  EXPECT_FALSE(registry().live_worktrees.is_live(worktree));
}

TEST_F(TaskStart, AnswersGitsRefusalAndLeavesNothingRegistered) {
  const test::GitRepo repo(sandbox);
  const std::string refused = "Falha ao criar worktree isolado no git para o agente: ";

  EXPECT_THAT(refusal_of({{"squadBranch", "missing"}}), StartsWith(refused));
  // This id is exactly 8 bytes, so nothing is cut off. The path .velmora-worktrees/task-/../../x
  // would lead to project/x, but git refuses a branch name that contains "..".
  EXPECT_THAT(refusal_of({{"taskId", "/../../x"}}), StartsWith(refused));

  EXPECT_FALSE(sandbox.exists("project/x"));
  EXPECT_FALSE(registry().live_worktrees.is_live(repo.path(".velmora-worktrees/task-t")));
  // The failed start has taken its run out of the registry again.
  EXPECT_EQ(refusal("kill_task", {{"id", "t"}}), "Task not found");
  EXPECT_EQ(run("t"), "success") << "the folder's lock is free again";
}

TEST_F(TaskStart, AnswersWhyGitRefusedWithoutItsProgress) {
  const test::GitRepo repo(sandbox);
  // The branch that the task would create exists already. git reports its preparations before it
  // fails, and only the "fatal: " line may reach the user.
  repo.git({"branch", "task-t"});

  EXPECT_EQ(refusal_of({}),
            "Falha ao criar worktree isolado no git para o agente: fatal: a branch named 'task-t' already exists");
}

TEST_F(TaskStart, AddsOnlyTheMissingExcludesEachOnItsOwnLine) {
  // Blanks around an entry and a carriage return after it must not hide it, and the unfinished
  // last line needs a line end before anything is added.
  const std::string existing = " node_modules \ndist\r\n# no line end";
  sandbox.write("project/.git/info/exclude", existing);

  for (const char* id : {"a", "b", "c"}) start_call("spawn_task", task_arguments(id));
  wait_until_idle();

  EXPECT_EQ(sandbox.read("project/.git/info/exclude"),
            existing + "\n.velmora-worktrees\n.velmora-backup\n.next\ntarget\n.turbo\nbuild\n.velmora\n");
}

TEST_F(TaskStart, FindsTheExcludeFileFromASubfolderAndFromALinkedWorktree) {
  const test::GitRepo repo(sandbox);
  // A linked worktree has a file named .git instead of a directory, and shares the main
  // repository's exclude file.
  repo.git({"worktree", "add", sandbox.path("linked")});

  for (const char* place : {"project/sub", "linked"}) {
    // Emptied in each round, so that the entries found must come from this round's start.
    repo.write(".git/info/exclude", "");
    start("", {{"folder", sandbox.make_directory(place)}});
    wait_until_idle();
    EXPECT_EQ(repo.read(".git/info/exclude"), kAllExcludes) << place;
  }
  EXPECT_FALSE(sandbox.exists("project/sub/.git"));
}

TEST_F(TaskStart, FailsWithoutHangingWhenTheRegistryIsPoisoned) {
  // The run is registered before the excludes and the worktree are made, so the start ends there
  // with the lock's own error.
  test::poison(registry().task_cancels);

  EXPECT_EQ(refusal_of({}), kPoisonedLock);
  wait_until_idle();
  EXPECT_EQ(agent_starts(), 0U);
}

}  // namespace
}  // namespace velmora::tasks
