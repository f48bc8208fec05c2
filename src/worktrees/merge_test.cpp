/*
 * Drives merge_agent_worktree on real git repositories in a sandbox, with small shell scripts in
 * place of `claude` and of git hooks. The fixture has a task worktree ready before a test body
 * runs; the body then shapes the user's checkout and the agent's files, runs the merge, and looks
 * at git, the disk and what the host recorded. Requests share the fixture's lock and cancel
 * trigger, so merges started on threads queue on one lock. Order matters: a commit made in the
 * user's checkout after the worktree exists diverges from the task's branch, which is how the
 * conflicts arise.
 */
#include "worktrees/merge.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "runtime/spawn.hpp"
#include "support/git_repo.hpp"
#include "support/processes.hpp"
#include "support/recording_host.hpp"
#include "support/sandbox.hpp"

namespace velmora::worktrees {
namespace {

using test::git_in;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Has to agree with start_task, which puts "task-" before the short id "12345678".
const std::string kBranch = "task-12345678";
// Has to be the short id plus "-full-id", as start_task builds it: lines() looks the output up
// under this id.
const std::string kTaskId = "12345678-full-id";
const std::string kBranchPreserved =
    "\n[VELMORA] Preserved branch 'task-12345678' for conflict inspection and recovery.\n";
const std::string kRestored = "\n[VELMORA:BACKUP] Arquivos não rastreados restaurados após falha no merge.\n";

// The strings are taken by value, so they live in the coroutine's own frame; a reference to the
// caller's line could dangle if the task ran later. The host is held by reference and must outlive
// the task.
rt::Task<> record_line(ipc::Host& host, std::string id, std::string line) {
  host.emit_output("task-output", id, line);
  co_return;
}

/// A repository in which the task `kTaskId` has just finished in its worktree.
class MergeTest : public testing::Test {
 protected:
  // The resolver fails unless a test installs another, so a conflict with markers is backed out by
  // default.
  MergeTest() { sandbox.install_program("claude", "exit 1"); }

  // Branches from whatever `folder` has checked out at this moment. With "12345678" it gives the
  // branch "task-12345678", the task id "12345678-full-id" and a worktree at
  // `.velmora-worktrees/task-12345678` inside the folder.
  MergeRequest start_task(const std::string& short_id, const std::string& folder) {
    const std::string branch = "task-" + short_id;
    const TaskWorktree worktree{.task_id = short_id + "-full-id",
                                .short_id = short_id,
                                .folder = folder,
                                .path = folder + "/.velmora-worktrees/" + branch,
                                .branch = branch,
                                .isolated = true};
    // Kept out of `git status` through the exclude file and not a .gitignore, so that status()
    // shows neither folder and the tests can use .gitignore as a file of their own.
    repo.write(".git/info/exclude", ".velmora-worktrees\n.velmora-backup\n");
    git_in(folder, {"worktree", "add", "-b", branch, worktree.path});
    // `worktree` is captured by copy because the request outlives this function. The lock and the
    // signal come from the fixture, so tasks started here exclude one another and are cancelled
    // together.
    return {.worktree = worktree,
            .role = "dev",
            .merge_wanted = true,
            .cancel = cancel.signal(),
            .worktree_lock = lock,
            .write_line = [this, worktree](std::string line) { return record_line(host, worktree.task_id, line); },
            .track_process = [](pid_t) { return nullptr; }};
  }

  /// Starts the task afresh, from what `folder` has checked out now.
  void restart_task(const std::string& folder) {
    // The worktree goes first, since git refuses to delete a branch that is checked out in one.
    // `--force` and `-D` let go of files and commits that were not merged.
    repo.git({"worktree", "remove", "--force", task.worktree.path});
    repo.git({"branch", "-D", kBranch});
    task = start_task("12345678", folder);
  }

  // Leaves the file uncommitted: committing it is part of the merge under test.
  void agent_writes(const std::string& file, std::string_view content) const {
    sandbox.write(join_path(task.worktree.path, file), content);
  }

  void user_commits(const std::string& file, std::string_view content) const {
    repo.write(file, content);
    // Without literal pathspecs "*" would add the whole folder, and without "--" a file named "-A"
    // would be read as an option.
    repo.git({"--literal-pathspecs", "add", "--", file});
    repo.git({"commit", "-m", "user's change"});
  }

  // Both sides add the file after the branch point, so there is no common version to merge from
  // and git has to report a conflict, with "ours" from the user and "theirs" from the task.
  void both_write(const std::string& file) const {
    user_commits(file, "ours\n");
    agent_writes(file, "theirs\n");
  }

  // Hooks belong to the repository and not to one checkout, so a hook installed here also runs for
  // commits in the task's worktree.
  void install_hook(const std::string& name, std::string_view script) const {
    sandbox.link(repo.path(".git/hooks/" + name), sandbox.install_program(name, script));
  }

  // Passes a copy of `task`, so a test can change a field and merge again.
  bool merge() { return rt::block_on(merge_agent_worktree(host, task)); }

  // The request is copied into the thread, so the caller's one may change or go away while the
  // merge runs.
  std::future<bool> start_merge(const MergeRequest& request) {
    return std::async(std::launch::async,
                      [this, request] { return rt::block_on(merge_agent_worktree(host, request)); });
  }

  /// Cancels the task while a hook or the resolver is running `kPause`.
  bool merge_cancelled_in_pause() {
    std::future<bool> merged = start_merge(task);
    // Waits until the script is really running, or the cancellation could land before the step
    // that the test is about.
    EXPECT_TRUE(test::eventually([&] { return sandbox.exists("paused"); }));
    // Fired before the script may go on; the other way round, the merge could get past the step
    // before it was cancelled.
    cancel.fire();
    sandbox.write("resume", "");
    return merged.get();
  }
  // The script signals through one file and polls for the other. The `-d $SANDBOX` check ends the
  // loop once the sandbox is removed, so a failed test leaves no script spinning. "resume" stays
  // in place, so later runs of the same hook pass straight through.
  static constexpr std::string_view kPause =
      "touch $SANDBOX/paused; while [ -d $SANDBOX -a ! -e $SANDBOX/resume ]; do sleep 0.01; done";

  std::string lines() const { return host.output(kTaskId); }
  std::string subject(const std::string& revision) const { return repo.git({"log", "-1", "--format=%s", revision}); }
  std::string status() const { return repo.git({"status", "--porcelain"}); }

  // Looks in the first backup folder, so it suits tests that run one merge. `at` throws when there
  // is no backup at all, which fails the test instead of reading past the end.
  std::string quarantined(const std::string& file) const {
    const std::vector<DirectoryEntry> merges = list_directory(task.worktree.folder + "/.velmora-backup");
    EXPECT_THAT(merges.at(0).name, testing::MatchesRegex("merge-12345678-[0-9]{13}"));
    return sandbox.read(task.worktree.folder + "/.velmora-backup/" + merges.at(0).name + "/" + file);
  }

  // The work sits in a last commit on the task's branch, and the worktree can go because nothing
  // is left that exists only there.
  void expect_work_kept_on_branch() const {
    EXPECT_EQ(subject(kBranch), "wip: unmerged agent work (12345678-full-id)");
    EXPECT_FALSE(path_exists(task.worktree.path));
    EXPECT_THAT(lines(), EndsWith(kBranchPreserved));
  }

  // Expects the test to have written "work\n" to work.txt and to have committed nothing on main,
  // whose tip must still be the first commit.
  void expect_work_kept_in_worktree() const {
    EXPECT_EQ(sandbox.read(task.worktree.path + "/work.txt"), "work\n");
    EXPECT_THAT(lines(), EndsWith("\n[VELMORA] Falha ao preservar WIP; worktree mantida em '" + task.worktree.path +
                                  "' para evitar perda de dados.\n" + kBranchPreserved));
    EXPECT_EQ(subject("main"), "first");
  }

  /// A cancelled merge reports no conflict.
  void expect_backed_out(std::size_t conflicts_reported = 1) const {
    // Holds only if the test's last commit on main has the subject that user_commits gives it. A
    // test that commits by hand must use the same one.
    EXPECT_EQ(subject("main"), "user's change");
    EXPECT_FALSE(path_exists(repo.path(".git/MERGE_HEAD")));
    EXPECT_EQ(host.events("merge-conflict").size(), conflicts_reported);
    expect_work_kept_on_branch();
  }

  // Members are initialised from top to bottom, and `task` comes last because start_task already
  // uses the repository, the host, the trigger and the lock. The constructor's body runs after
  // that.
  test::Sandbox sandbox;
  test::GitRepo repo{sandbox};
  test::RecordingHost host;
  rt::Trigger cancel;
  rt::AsyncLock lock;
  MergeRequest task = start_task("12345678", repo.path());
};

TEST_F(MergeTest, MergesIntoTheSquadBranchAndLeavesNothingBehind) {
  repo.git({"branch", "squad-run-1"});
  task.squad_branch = "squad-run-1";
  agent_writes("work.txt", "work\n");

  EXPECT_TRUE(merge());
  EXPECT_EQ(subject("squad-run-1"), "merge agent: dev into squad-run-1");
  // `^2` is the second parent of the merge commit: the tip of the task's branch as it was merged.
  EXPECT_EQ(subject("squad-run-1^2"), "agent: dev (12345678)");
  EXPECT_EQ(subject("main"), "first");
  // main does not have this file, so finding it on disk shows that the target branch stays checked
  // out after the merge.
  EXPECT_EQ(repo.read("work.txt"), "work\n");
  EXPECT_FALSE(repo.has_branch(kBranch));
  EXPECT_FALSE(path_exists(task.worktree.path));
  EXPECT_FALSE(path_exists(repo.path(".velmora-backup")));
  EXPECT_THAT(host.events(), IsEmpty());
}

// Two blanks count as no squad branch. A name with a blank in front, such as " main", is refused
// instead of trimmed; OnlyALocalBranchIsATarget covers that.
TEST_F(MergeTest, ABlankSquadBranchMeansTheCurrentBranch) {
  task.squad_branch = "  ";
  EXPECT_TRUE(merge());
  EXPECT_EQ(subject("main"), "merge agent: dev into main");
}

TEST_F(MergeTest, FourTasksFinishingAtOnceAllLand) {
  std::vector<MergeRequest> tasks;
  for (const std::string id : {"a", "b", "c", "d"}) {
    tasks.push_back(start_task(id, repo.path()));
    sandbox.write(tasks.back().worktree.path + "/" + id + ".txt", id);
  }
  // The merges start after all four worktrees exist, so the four branches share one starting point
  // and the later ones have to join a main that has moved on.
  std::vector<std::future<bool>> merges;
  for (const MergeRequest& request : tasks) merges.push_back(start_merge(request));

  for (std::future<bool>& merged : merges) EXPECT_TRUE(merged.get());
  // The tree also has a .gitignore, which none of these agents wrote.
  EXPECT_EQ(repo.git({"ls-tree", "--name-only", "main"}), ".gitignore\nREADME.md\na.txt\nb.txt\nc.txt\nd.txt");
  EXPECT_EQ(repo.git({"rev-list", "--count", "--merges", "main"}), "4");
  EXPECT_EQ(status(), "");
}

TEST_F(MergeTest, ATaskThatRanInTheFolderRunsNoGit) {
  sandbox.install_program("git", "touch $SANDBOX/git-ran");
  task.worktree.isolated = false;
  EXPECT_TRUE(merge());
  // Without isolation the answer is simply whether a merge was wanted, and nothing is written to
  // the task's output.
  task.merge_wanted = false;
  EXPECT_FALSE(merge());
  EXPECT_EQ(lines(), "");

  task.merge_wanted = true;
  // A cancelled task answers false even though a merge was wanted, and says so in a line.
  cancel.fire();
  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(), HasSubstr("cancelada antes do merge"));
  EXPECT_FALSE(sandbox.exists("git-ran"));
}

TEST_F(MergeTest, AFailedTaskIsOnlyPreserved) {
  task.merge_wanted = false;
  agent_writes("work.txt", "work\n");

  EXPECT_FALSE(merge());
  EXPECT_EQ(lines(), kBranchPreserved);
  // repo.git strips the final line feed, hence "work" for a file that holds "work\n".
  EXPECT_EQ(repo.git({"show", kBranch + ":work.txt"}), "work");
  // The preserving commit sits directly on the starting commit: a failed task gets no "agent:"
  // commit of its own.
  EXPECT_EQ(subject(kBranch + "^"), "first");
  expect_work_kept_on_branch();
}

// Cancelling

TEST_F(MergeTest, CancelledBeforeTheMerge) {
  cancel.fire();
  EXPECT_FALSE(merge());
  EXPECT_EQ(lines(),
            "\n[TASK CANCELLED] Tarefa 12345678-full-id foi cancelada antes do merge. Operação de merge abortada.\n" +
                kBranchPreserved);
  expect_work_kept_on_branch();
}

TEST_F(MergeTest, CancelledDuringTheCommit) {
  // The hook runs once git has made the agent's commit, so the cancellation falls between that
  // commit and the merge. The preserving commit then goes on top, which is why `^` is the agent's.
  install_hook("post-commit", kPause);
  EXPECT_FALSE(merge_cancelled_in_pause());
  EXPECT_EQ(lines(), kBranchPreserved);
  EXPECT_EQ(subject(kBranch + "^"), "agent: dev (12345678)");
  EXPECT_EQ(subject("main"), "first");
}

TEST_F(MergeTest, CancelledWhileAnotherMergeHoldsTheLock) {
  const auto held = rt::block_on(lock.acquire());
  std::future<bool> merged = start_merge(task);
  // Once a waiter is counted, the merge is known to be queued and not still committing.
  ASSERT_TRUE(test::eventually([&] { return lock.waiting() == 1; }));
  cancel.fire();

  // The lock is still held here, so the cancellation itself has to end the wait; otherwise get()
  // would hang.
  EXPECT_FALSE(merged.get());
  EXPECT_EQ(
      lines(),
      "\n[TASK CANCELLED] Tarefa 12345678-full-id cancelada durante espera de lock para merge. Merge abortado.\n" +
          kBranchPreserved);
  expect_work_kept_on_branch();
}

TEST_F(MergeTest, CancelledDuringTheCheckout) {
  // Installed after the fixture has made the worktree, as `git worktree add` runs this hook too
  // and would block there.
  install_hook("post-checkout", kPause);
  EXPECT_FALSE(merge_cancelled_in_pause());
  EXPECT_EQ(lines(), kBranchPreserved);
  EXPECT_EQ(subject("main"), "first");
}

// The agent's commit

TEST_F(MergeTest, ARefusedCommitKeepsTheWorktree) {
  // The hook refuses the preserving commit as well, which leaves the worktree as the one place
  // that holds the work.
  install_hook("pre-commit", "echo lint failed >&2; exit 1");
  agent_writes("work.txt", "work\n");
  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(), StartsWith("\n[GIT COMMIT ERROR] Failed to commit agent work in worktree:\nlint failed\n\n"));
  expect_work_kept_in_worktree();
}

TEST_F(MergeTest, WorkThatGitCannotAddIsNotReportedAsMerged) {
  agent_writes("work.txt", "work\n");
  // Git demands a byte order mark in a file declared as UTF-16, and "work\n" has none, so adding
  // it fails.
  agent_writes(".gitattributes", "work.txt working-tree-encoding=UTF-16\n");
  EXPECT_FALSE(merge());
  expect_work_kept_in_worktree();
}

TEST_F(MergeTest, ARepositoryThatTheAgentMadeKeepsTheWorktree) {
  agent_writes("work.txt", "work\n");
  // Git records a nested repository as a link to a commit, without its files. Removing the
  // worktree would therefore lose them.
  const test::GitRepo scaffolded(sandbox, task.worktree.path + "/apps/new");
  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(), HasSubstr("'apps/new/' is a git repository"));
  expect_work_kept_in_worktree();
}

TEST_F(MergeTest, WorkOnADetachedHeadKeepsTheWorktree) {
  agent_writes("work.txt", "work\n");
  // A commit made on a detached HEAD would not be on the task's branch, so deleting the worktree
  // could leave it on no branch.
  git_in(task.worktree.path, {"switch", "--detach"});
  EXPECT_FALSE(merge());
  expect_work_kept_in_worktree();
}

TEST_F(MergeTest, WorkOnAnotherBranchIsNotReportedAsMerged) {
  agent_writes("work.txt", "work\n");
  // The work is committed, but on the branch that the agent chose. The task's own branch lacks it,
  // so the answer must be false and the line must name "feature".
  git_in(task.worktree.path, {"switch", "-c", "feature"});
  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(), HasSubstr("'feature'"));
  EXPECT_EQ(repo.git({"show", "feature:work.txt"}), "work");
}

TEST_F(MergeTest, AWorktreeThatLostItsGitFileNeverCommitsTheUsersChanges) {
  agent_writes("work.txt", "work\n");
  // Without this file git walks up from the worktree and finds the user's repository around it. A
  // commit run there would pick up the unfinished README.md; the status with "M" in the second
  // column shows that it was not even staged.
  std::filesystem::remove(task.worktree.path + "/.git");
  repo.write("README.md", "unfinished\n");
  EXPECT_FALSE(merge());
  EXPECT_EQ(status(), " M README.md");
  expect_work_kept_in_worktree();
}

TEST_F(MergeTest, WithoutGitTheWorktreeIsKept) {
  sandbox.set_env("PATH", sandbox.make_directory("empty"));
  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(),
              StartsWith("\n[GIT COMMIT ERROR] Failed to run git commit: No such file or directory (os error 2)\n"));
  EXPECT_TRUE(path_exists(task.worktree.path));
}

// The target

TEST_F(MergeTest, ADetachedHeadIsNoTarget) {
  // There is neither a squad branch nor a current branch to fall back on.
  repo.git({"switch", "--detach"});
  EXPECT_FALSE(merge());
  EXPECT_EQ(lines(), "\n[GIT MERGE ERROR] No target branch found in " + repo.path() +
                         ". Preserving branch 'task-12345678' to prevent data loss.\n" + kBranchPreserved);
}

TEST_F(MergeTest, OnlyALocalBranchIsATarget) {
  repo.git({"tag", "v1"});
  repo.git({"remote", "add", "origin", repo.path()});
  repo.git({"update-ref", "refs/remotes/origin/remote-only", "HEAD"});
  repo.write("README.md", "unfinished\n");
  // Each name means something to git other than a local branch: an option, a tag, a remote branch,
  // a file. "remote-only" could make git create a tracking branch by guessing, and "README.md"
  // could make a checkout throw away the user's edit.
  const std::pair<std::string, std::string> refusals[] = {
      {" main", "Invalid branch name:  main\n"},
      {"--detach", "Invalid branch name: --detach\n"},
      {"missing", "Failed to checkout missing: "},
      {"v1", "Failed to checkout v1: "},
      {"origin/remote-only", "Failed to checkout origin/remote-only: "},
      {"remote-only", "Failed to checkout remote-only: "},
      {"README.md", "Failed to checkout README.md: "},
  };
  int number = 0;
  for (const auto& [target, refusal] : refusals) {
    SCOPED_TRACE(target);
    // A fresh task id for each name gives each its own output, so StartsWith sees the refusal and
    // not lines of an earlier round.
    task = start_task(std::to_string(++number), repo.path());
    task.squad_branch = target;
    EXPECT_FALSE(merge());
    EXPECT_THAT(host.output(task.worktree.task_id), StartsWith("[GIT CHECKOUT ERROR] " + refusal));
    EXPECT_TRUE(repo.has_branch(task.worktree.branch));
    // Checked after each refusal: still on main, no tracking information, and the unfinished edit
    // in place.
    EXPECT_EQ(repo.git({"status", "--porcelain", "--branch"}), "## main\n M README.md");
  }
}

// What the user has going on in the folder

TEST_F(MergeTest, TheUsersOwnMergeIsLeftAlone) {
  repo.git({"switch", "-c", "side"});
  user_commits("side.txt", "side\n");
  repo.git({"switch", "main"});
  // Leaves MERGE_HEAD and a staged file behind, as a user does who looks a merge over before
  // committing it.
  repo.git({"merge", "--no-ff", "--no-commit", "side"});

  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(), StartsWith("[GIT CHECKOUT ERROR] Failed to checkout main: "));
  EXPECT_EQ(repo.git({"rev-parse", "MERGE_HEAD"}), repo.git({"rev-parse", "side"}));
  EXPECT_EQ(status(), "A  side.txt");
  expect_work_kept_on_branch();
}

TEST_F(MergeTest, TheUsersOwnConflictIsNotResolved) {
  repo.write("README.md", "stashed\n");
  repo.git({"stash"});
  user_commits("README.md", "committed\n");
  // A conflicting pop leaves unmerged files without a MERGE_HEAD, so looking for a merge in
  // progress does not reveal this state. The command exits with an error, which the helper throws.
  EXPECT_ANY_THROW(repo.git({"stash", "pop"}));
  // This resolver would succeed if asked, so the remaining "UU" shows that the user's conflict was
  // not handed to it.
  sandbox.install_program("claude", "echo resolved");

  EXPECT_FALSE(merge());
  EXPECT_EQ(status(), "UU README.md");
}

// One file in the way is tracked and edited, the other untracked. The edit makes git refuse the
// merge, and that is reported as local changes and not as a conflict.
TEST_F(MergeTest, LocalChangesInTheWaySurviveBesideUntrackedFiles) {
  agent_writes("README.md", "theirs\n");
  agent_writes("new.txt", "theirs\n");
  repo.write("README.md", "unfinished\n");
  repo.write("new.txt", "untracked\n");

  EXPECT_FALSE(merge());
  EXPECT_EQ(repo.read("README.md"), "unfinished\n");
  EXPECT_EQ(repo.read("new.txt"), "untracked\n");
  EXPECT_THAT(lines(), HasSubstr("\n[GIT MERGE ERROR] Merge de task-12345678 em main recusado: há alterações locais "
                                 "não commitadas em README.md. Faça commit ou stash delas; o trabalho da tarefa "
                                 "continua no branch 'task-12345678'.\n"));
  EXPECT_THAT(lines(), Not(HasSubstr("[GIT MERGE CONFLICT]")));
  EXPECT_TRUE(host.events("merge-conflict").empty());
}

// The agent does not touch staged.txt: git refuses to start a merge while anything is staged,
// whether or not the merge would change it.
TEST_F(MergeTest, StagedChangesSurviveAndAreNamed) {
  repo.write("staged.txt", "staged\n");
  repo.git({"add", "staged.txt"});
  EXPECT_FALSE(merge());
  EXPECT_EQ(status(), "A  staged.txt");
  EXPECT_THAT(lines(), HasSubstr("recusado: há alterações locais não commitadas em staged.txt."));
  EXPECT_TRUE(host.events("merge-conflict").empty());
}

TEST_F(MergeTest, EditsThatBlockTheAbortGoToAStash) {
  // In a worktree of the user's, `.git` is a file.
  const std::string folder = sandbox.path("linked");
  repo.git({"worktree", "add", "-b", "linked", folder});
  restart_task(folder);
  both_write("conflict.txt");
  // Brings the user's side of the conflict from main into the branch that is the target here.
  git_in(folder, {"merge", "main"});
  agent_writes("merged.txt", "theirs\n");
  sandbox.write("linked/README.md", "unfinished\n");
  // merged.txt merges cleanly and is staged; editing it afterwards makes `git merge --abort`
  // refuse, since the edit would be lost.
  sandbox.install_program("claude", "echo edited meanwhile > merged.txt; exit 1");

  EXPECT_FALSE(merge());
  EXPECT_ANY_THROW(git_in(folder, {"rev-parse", "--verify", "MERGE_HEAD"}));
  EXPECT_EQ(git_in(folder, {"status", "--porcelain"}), "");
  // Worktrees of one repository share the stash, so it can be read from the main checkout.
  EXPECT_EQ(repo.git({"show", "stash:README.md"}), "unfinished");
  EXPECT_EQ(repo.git({"show", "stash:merged.txt"}), "edited meanwhile");
  EXPECT_THAT(lines(), HasSubstr("no stash 'velmora: aborted merge of task-12345678'"));
}

TEST_F(MergeTest, AFolderInsideARepositoryFindsFilesFromItsRoot) {
  // Git names files from the repository's root. If "notes.txt" were looked up in the task's folder
  // `app`, this committed file would be moved away instead of the untracked one at the root.
  user_commits("app/notes.txt", "the folder's own\n");
  restart_task(repo.path("app"));
  both_write("app/conflict.txt");
  agent_writes("notes.txt", "theirs\n");
  repo.write("notes.txt", "untracked\n");
  repo.write("app/.gitignore", "*.tmp\n");
  sandbox.install_program("claude", "echo resolved");

  EXPECT_TRUE(merge());
  EXPECT_EQ(repo.read("app/conflict.txt"), "resolved\n");
  EXPECT_EQ(quarantined("notes.txt"), "untracked\n");
  EXPECT_EQ(status(), "?? app/.gitignore");
}

// The quarantine

TEST_F(MergeTest, UntrackedFilesInTheWayStayInQuarantine) {
  // Asks for translated messages, so finding the files must not depend on git answering in
  // English.
  sandbox.set_env("LANGUAGE", "de");
  sandbox.set_env("LC_ALL", "C.UTF-8");
  // Quotes and non-ASCII letters are escaped in git's output by default, "Aborting " resembles a
  // line of git's own message, and "-rf" looks like an option.
  const std::string files[] = {".gitignore", "docs/relatório \"1\".txt", "Aborting ", "-rf"};
  for (const std::string& file : files) {
    agent_writes(file, "theirs\n");
    repo.write(file, "# mine: " + file);
  }
  repo.write("docs/unrelated.txt", "mine");

  EXPECT_TRUE(merge());
  for (const std::string& file : files) {
    EXPECT_EQ(repo.read(file), "theirs\n");
    EXPECT_EQ(quarantined(file), "# mine: " + file);
  }
  EXPECT_EQ(status(), "?? docs/unrelated.txt");
  EXPECT_EQ(lines(),
            "\n[VELMORA:BACKUP] 4 arquivo(s) não rastreado(s) preservado(s) em quarentena de segurança "
            "(.velmora-backup)\n");
}

TEST_F(MergeTest, AFailedMergeBringsTheQuarantinedFilesBack) {
  // The length is given because the text holds a NUL: 0xff, NUL, the four letters, CR and LF make
  // 8. The bytes are not valid UTF-8, so reading them as text or converting line ends would show.
  const std::string bytes("\xff\0mine\r\n", 8);
  both_write("conflict.txt");
  agent_writes("deep/er/data.bin", "theirs\n");
  repo.write("deep/er/data.bin", bytes);
  repo.write(".gitignore", "mine\n");

  EXPECT_FALSE(merge());
  EXPECT_EQ(repo.read("deep/er/data.bin"), bytes);
  EXPECT_EQ(repo.read(".gitignore"), "mine\n");
  EXPECT_THAT(lines(), EndsWith(kRestored + kBranchPreserved));
  expect_backed_out();
}

TEST_F(MergeTest, AQuarantinedFileNeverReplacesANewerOne) {
  both_write("conflict.txt");
  repo.write(".gitignore", "older\n");
  // Taking the file out of the index makes the newer text untracked, so undoing the merge leaves
  // it there, and the older one finds its place taken.
  sandbox.install_program("claude", "git rm -q --cached .gitignore; echo newer > .gitignore; exit 1");

  EXPECT_FALSE(merge());
  EXPECT_EQ(repo.read(".gitignore"), "newer\n");
  EXPECT_EQ(quarantined(".gitignore"), "older\n");
}

TEST_F(MergeTest, ALinkedBackupFolderIsNotFollowed) {
  // Writing through the link would put the user's files outside the project, so the merge has to
  // fail and leave the file where it is.
  sandbox.link("project/.velmora-backup", sandbox.make_directory("elsewhere"));
  repo.write(".gitignore", "mine\n");

  EXPECT_FALSE(merge());
  EXPECT_EQ(repo.read(".gitignore"), "mine\n");
  EXPECT_THAT(list_directory(sandbox.path("elsewhere")), IsEmpty());
}

TEST_F(MergeTest, AListThatGitCutShortLosesNothing) {
  std::vector<std::string> files;
  // Names of 205 or 206 characters, 6170 in all, make a list longer than git may print in one
  // message.
  for (int number = 0; number < 30; ++number) files.push_back("src/" + std::string(200, 'x') + std::to_string(number));
  for (const std::string& file : files) {
    agent_writes(file, "theirs");
    repo.write(file, "mine");
  }

  const bool merged = merge();  // how much of the list git prints depends on its version
  // Either outcome is accepted as long as the user's text survives: in the quarantine after a
  // merge, in place after a refusal.
  for (const std::string& file : files) EXPECT_EQ(merged ? quarantined(file) : repo.read(file), "mine");
}

// Conflicts

TEST_F(MergeTest, AnUnresolvedConflictIsBackedOutAndReported) {
  both_write("a.txt");
  both_write("b.txt");
  repo.write("README.md", "unfinished\n");
  // The script prints an answer but exits with 1, so the answer must not be used. The single
  // "call" shows that b.txt is not asked about once a.txt has failed.
  sandbox.install_program("claude", "echo call >> $SANDBOX/calls; echo resolved; exit 1");

  EXPECT_FALSE(merge());
  const std::vector<test::Event> events = host.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].name, "merge-conflict");
  EXPECT_EQ(events[1].payload, "task-12345678:a.txt, b.txt");
  EXPECT_THAT(lines(), StartsWith("\n[GIT MERGE CONFLICT] Merge de task-12345678 em main falhou.\n"
                                  "Arquivos conflitantes detectados:\na.txt, b.txt\nAuto-merging a.txt\n"));
  EXPECT_THAT(lines(), EndsWith("commit the result.\n\n" + kBranchPreserved));
  EXPECT_EQ(sandbox.read("calls"), "call\n");
  EXPECT_EQ(status(), " M README.md");
  expect_backed_out();
}

TEST_F(MergeTest, TheAgentResolvesAConflict) {
  both_write("run.sh");
  ::chmod(repo.path("run.sh").c_str(), 0755);
  ::chmod((task.worktree.path + "/run.sh").c_str(), 0755);
  repo.git({"commit", "-am", "executable"});
  // Records the working directory and the arguments, then answers inside a code fence. The fence
  // must be stripped, as run.sh is expected to hold just "both\n".
  sandbox.install_program("claude", R"(printf '%s|' "$PWD" "$@" > $SANDBOX/call; printf '```sh\nboth\n```\n')");

  EXPECT_TRUE(merge());
  EXPECT_EQ(
      sandbox.read("call"),
      repo.path() +
          "|--print|Resolve the git merge conflict markers in this file. Integrate both changes logically. Output "
          "ONLY the resolved file text with no markdown fences, no preamble:\n\n"
          "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> task-12345678\n|");
  EXPECT_EQ(repo.read("run.sh"), "both\n");
  // Writing the answer must not cost the file its executable bit.
  EXPECT_THAT(repo.git({"ls-tree", "main", "run.sh"}), StartsWith("100755"));
  EXPECT_EQ(subject("main"), "merge (auto-resolved by velmora): task-12345678 into main");
  EXPECT_EQ(subject("main^2"), "agent: dev (12345678)");
  EXPECT_FALSE(repo.has_branch(kBranch));
  EXPECT_THAT(host.events("merge-conflict"), IsEmpty());
}

TEST_F(MergeTest, AwkwardNamesMeanOnlyThemselves) {
  for (const char* file : {"*", "-A", ":x", "ação \"1\"\t.txt "}) both_write(file);
  // An unquoted "*" or "-A" given to git would stage this edit as well; it has to stay out of the
  // merge commit.
  repo.write("README.md", "unfinished\n");
  sandbox.install_program("claude", "echo resolved");

  EXPECT_TRUE(merge());
  EXPECT_EQ(status(), " M README.md");
  EXPECT_EQ(lines(),
            "\n[GIT MERGE AUTO-RESOLVE] Conflitos em [\"*\", \"-A\", \":x\", \"ação \\\"1\\\"\\t.txt \"] resolvidos e "
            "verificados com integridade sintática!\n");
}

// A file renamed two ways, and one deleted on one side and changed on the other, conflict without
// markers. The resolver still fails by default, so success shows that it was not needed: both new
// names stay, and the change wins over the deletion.
TEST_F(MergeTest, FilesWithoutMarkersAreSettledWithoutTheAgent) {
  user_commits("old.txt", "renamed by both\n");
  restart_task(repo.path());
  repo.git({"mv", "old.txt", "ours.txt"});
  repo.git({"rm", "README.md"});
  repo.git({"commit", "-m", "rename and delete"});
  git_in(task.worktree.path, {"mv", "old.txt", "theirs.txt"});
  agent_writes("README.md", "changed\n");

  EXPECT_TRUE(merge());
  EXPECT_EQ(repo.git({"ls-tree", "--name-only", "main"}), ".gitignore\nREADME.md\nours.txt\ntheirs.txt");
  EXPECT_EQ(repo.read("README.md"), "changed\n");
}

TEST_F(MergeTest, AMissingFileIsTakenFromTheTaskWhenSoundAndRemovedOtherwise) {
  for (const char* file : {"a.txt", "b.txt", "c.json"}) both_write(file);
  // Two conflicted files vanish while the resolver runs. The task's "theirs" is acceptable as text
  // for b.txt but is not valid JSON, so c.json is removed.
  sandbox.install_program("claude", "rm b.txt c.json; echo resolved");

  EXPECT_TRUE(merge());
  EXPECT_EQ(repo.git({"show", "main:b.txt"}), "theirs");
  EXPECT_FALSE(path_exists(repo.path("c.json")));
  EXPECT_EQ(status(), "");
}

TEST_F(MergeTest, AnUnsoundAnswerIsRefused) {
  both_write("a.txt");
  // Echoes the prompt back, and with it the conflict markers, which a resolved file may not
  // contain.
  sandbox.install_program("claude", R"(echo "$2")");
  EXPECT_FALSE(merge());
  EXPECT_EQ(repo.read("a.txt"), "ours\n");
  expect_backed_out();
}

TEST_F(MergeTest, AConflictedFileThatNoArgumentCanHoldReachesTheAgentOnItsInput) {
  // 200 * 1024 = 204800 bytes, above the 131072 that Linux commonly allows for one argument.
  const std::string long_line(200 * 1024, 'x');
  user_commits("a.txt", long_line + "\nours\n");
  agent_writes("a.txt", long_line + "\ntheirs\n");
  // Succeeds only if `--print` is the sole argument and the markers arrive on standard input.
  sandbox.install_program("claude", R"([ "$*" = --print ] && grep -q '^>>>>>>> task-' && echo resolved)");

  EXPECT_TRUE(merge());
  EXPECT_EQ(repo.read("a.txt"), "resolved\n");
}

TEST_F(MergeTest, AFileTooLargeToAskAboutIsRefused) {
  user_commits("a.txt", std::string(3'000'000, 'x'));
  agent_writes("a.txt", "theirs\n");
  sandbox.install_program("claude", "echo resolved");
  EXPECT_FALSE(merge());
  expect_backed_out();
}

TEST_F(MergeTest, ABinaryConflictIsRefused) {
  // Git takes a file for binary by a NUL byte, and neither side has one. The resolver would answer
  // too, so the refusal has to come from the merge's own checks.
  user_commits("image.png", "\x89ours");
  agent_writes("image.png", "\x89theirs");
  sandbox.install_program("claude", "echo resolved");
  EXPECT_FALSE(merge());
  expect_backed_out();
}

TEST_F(MergeTest, AConflictedLinkIsNotFollowed) {
  // The target lies outside the project and contains marker text. Following the link would show
  // that file to the resolver and could overwrite it.
  sandbox.link("project/link", sandbox.write("secret", "<<<<<<< ======= >>>>>>>"));
  repo.git({"add", "link"});
  repo.git({"commit", "-m", "user's change"});
  sandbox.link(task.worktree.path + "/link", "elsewhere");
  sandbox.install_program("claude", "touch $SANDBOX/asked; echo resolved");

  EXPECT_FALSE(merge());
  EXPECT_FALSE(sandbox.exists("asked"));
  expect_backed_out();
}

TEST_F(MergeTest, AFailedWhitespaceCheckCancelsTheCommit) {
  both_write("a.txt");
  // The blank is in an edit of the user's that the merge does not touch. The resolver's text has
  // no such fault, yet the commit is cancelled.
  repo.write("README.md", "trailing blank \n");
  sandbox.install_program("claude", "echo resolved");

  EXPECT_FALSE(merge());
  EXPECT_THAT(lines(), StartsWith("\n[GIT MERGE CONFLICT] Falha de integridade sintática ou marcadores residuais em "
                                  "[\"a.txt\"]. Commit cancelado.\n\n[VELMORA:BACKUP] 1 arquivo(s) em conflito "
                                  "copiado(s) para '"));
  EXPECT_THAT(lines(), HasSubstr("' antes de desfazer o merge.\n\n[GIT MERGE CONFLICT] Merge de"));
  expect_backed_out();
  // The resolver's text exists nowhere else.
  EXPECT_EQ(quarantined("a.txt"), "resolved\n");
}

TEST_F(MergeTest, AResolverPastItsTimeLimitIsKilledWithItsChildren) {
  both_write("a.txt");
  // `setsid` puts the child in a session of its own, so a signal to the resolver's process group
  // does not reach it; it has to be found and killed separately.
  sandbox.install_program("claude", "echo resolved; setsid sleep 600 & echo $! > $SANDBOX/child; wait");
  task.resolver_time_limit = std::chrono::milliseconds(50);
  pid_t resolver = 0;
  pid_t child = 0;
  task.track_process = [&](pid_t pid) {
    // Waits until the child has started, so that there is a child to kill. The captured variables
    // are locals, which is fine because merge() blocks until the end.
    child = test::wait_for_pid_file(sandbox.path("child"));
    resolver = pid;
    // The resolver leads its own process group, so the group can be signalled without hitting the
    // tests.
    EXPECT_EQ(::getpgid(pid), pid);
    return nullptr;
  };

  EXPECT_FALSE(merge());
  EXPECT_TRUE(test::ends_soon(resolver));
  EXPECT_TRUE(test::ends_soon(child));
  expect_backed_out();
}

TEST_F(MergeTest, CancellingStopsTheResolver) {
  both_write("a.txt");
  // The script would go on to print an answer after the pause; a cancelled merge must not use it.
  sandbox.install_program("claude", concat(kPause, "; echo resolved"));
  EXPECT_FALSE(merge_cancelled_in_pause());
  EXPECT_THAT(lines(), HasSubstr("\n[TASK CANCELLED] Tarefa 12345678-full-id cancelada durante o merge. Merge "
                                 "desfeito; o trabalho continua no branch 'task-12345678'.\n"));
  expect_backed_out(0);
}

}  // namespace
}  // namespace velmora::worktrees
