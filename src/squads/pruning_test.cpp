/*
 * Checks the two pruning commands and the pruning at start-up against real Git repositories in a
 * sandbox. The tests set up branches, worktrees and recorded runs, call a command or restart the
 * application, then ask Git or the file system what is left. A branch must meet several conditions
 * before it is deleted, so a test often meets the others and lets a single one decide.
 */
#include "agents/registry.hpp"
#include "base/uuid.hpp"
#include "db/database.hpp"
#include "squads/squad_test_app.hpp"
#include "support/git_repo.hpp"

namespace velmora::squads {
namespace {

class SquadPruning : public SquadTestApp {
 protected:
  // The branch name doubles as the run's id. A new run is recorded as running, so its final status
  // takes a second call.
  void add_run(const std::string& branch, const std::string& status) {
    repo.git({"branch", branch});
    create_run(branch, "Squad", repo.path());
    update_run(branch, status);
  }
  std::string add_task_worktree(const std::string& name) {
    std::string path = repo.path(".velmora-worktrees/" + name);
    repo.git({"worktree", "add", "-b", name, path});
    return path;
  }
  json::value prune_branches() { return call("prune_completed_squad_branches", {{"folder", repo.path()}}); }

  test::GitRepo repo{sandbox};
};

TEST_F(SquadPruning, OnlyTheSquadBranchesOfCompletedRunsAreDeleted) {
  // Forced colours and columns would garble a branch listing that is parsed without overriding
  // these two settings.
  repo.git({"config", "color.ui", "always"});
  repo.git({"config", "column.ui", "always"});
  for (const std::string status : {"completed", "running", "interrupted", "failed"})
    add_run("squad-run-" + status, status);
  // Completed, but without the squad prefix, so it stays.
  add_run("release", "completed");
  repo.git({"branch", "squad-run-unrecorded"});

  EXPECT_EQ(prune_branches(), 1);
  EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname:short)"}),
            "main\nrelease\nsquad-run-failed\nsquad-run-interrupted\nsquad-run-running\nsquad-run-unrecorded");
  EXPECT_EQ(prune_branches(), 0);
}

TEST_F(SquadPruning, ARunOfTheSameNameInAnotherRepositoryTouchesNothingHere) {
  const test::GitRepo other(sandbox, "other");
  other.git({"switch", "-c", "squad-run-r1"});
  other.commit("work.txt", "not pushed anywhere\n");
  other.git({"switch", "main"});
  // The copy holds the same commit, so the rule that keeps commits found nowhere else cannot be
  // what spares squad-run-r1 here. Only the folder recorded with the run tells the two
  // repositories apart.
  other.git({"branch", "squad-run-r1-copy", "squad-run-r1"});
  add_run("squad-run-r1", "completed");

  EXPECT_EQ(call("prune_completed_squad_branches", {{"folder", other.path()}}), 0);
  EXPECT_EQ(prune_branches(), 1);
  EXPECT_TRUE(other.has_branch("squad-run-r1"));
  EXPECT_FALSE(repo.has_branch("squad-run-r1"));
}

TEST_F(SquadPruning, ACompletedRunsBranchGoesOnlyOnceItsCommitsAreHeldElsewhere) {
  add_run("squad-run-r1", "completed");
  repo.git({"switch", "squad-run-r1"});
  repo.commit("work.txt", "the squad's work\n");
  repo.git({"switch", "main"});
  EXPECT_EQ(prune_branches(), 0);

  // The push also records origin/squad-run-r1 in the local repository. That reference now holds
  // the commit, so deleting the local branch loses nothing.
  const test::GitRepo origin(sandbox, "origin");
  repo.git({"remote", "add", "origin", origin.path()});
  repo.git({"push", "origin", "squad-run-r1"});
  EXPECT_EQ(prune_branches(), 1);
  EXPECT_EQ(origin.git({"show", "squad-run-r1:work.txt"}), "the squad's work");
}

TEST_F(SquadPruning, ABranchThatIsCheckedOutAnywhereIsKept) {
  add_run("squad-run-here", "completed");
  add_run("squad-run-there", "completed");
  repo.git({"checkout", "squad-run-here"});
  repo.git({"worktree", "add", sandbox.path("there"), "squad-run-there"});
  EXPECT_EQ(prune_branches(), 0);

  // Detaching frees squad-run-here only, since the linked worktree still has squad-run-there
  // checked out.
  repo.git({"checkout", "--detach"});
  EXPECT_EQ(prune_branches(), 1);
  EXPECT_TRUE(repo.has_branch("squad-run-there"));
}

TEST_F(SquadPruning, OnlyARefusedOrMissingFolderIsAnError) {
  add_run("squad-run-done", "completed");
  const auto prune_in = [&](const std::string& folder) {
    return refusal("prune_completed_squad_branches", {{"folder", folder}});
  };
  EXPECT_EQ(prune_in("/etc"), "Acesso negado: diretório de sistema protegido '/etc'");
  EXPECT_EQ(prune_in(sandbox.path("gone")), "No such file or directory (os error 2)");
  EXPECT_EQ(prune_in(sandbox.make_directory("plain")), "<no error>");

  // With the reader unusable, no run can be seen to be completed: squad-run-done stays, and the
  // answer is 0 instead of an error.
  test::poison(state<db::DbState>().reader);
  EXPECT_EQ(prune_branches(), 0);
}

TEST_F(SquadPruning, TheWorktreeOfALiveTaskIsKept) {
  const std::string live = add_task_worktree("task-live");
  add_task_worktree("task-stale");
  const auto claim = state<agents::PtyState>().live_worktrees.claim(live);

  EXPECT_EQ(call("prune_zombie_worktrees", {{"folder", repo.path()}}), 1);
  EXPECT_TRUE(sandbox.exists(live));
}

TEST_F(SquadPruning, ARestartPrunesWorktreesAndThenTheBranchesTheyHeld) {
  // Neither a refused folder nor a missing one may keep the good repository from being pruned.
  create_run("refused", "Squad", "/etc");
  create_run("gone", "Squad", sandbox.path("gone"));
  add_run("squad-run-done", "completed");
  add_run("squad-run-busy", "running");
  const std::string stale = add_task_worktree("task-stale");
  // Git refuses to delete a branch that a worktree has checked out, so squad-run-done can go only
  // after the stale worktree has gone.
  test::git_in(stale, {"checkout", "squad-run-done"});

  restart();
  // The pruning runs in a task of its own, so its results can be checked only once the application
  // is idle.
  wait_until_idle();

  EXPECT_FALSE(sandbox.exists(stale));
  EXPECT_FALSE(repo.has_branch("squad-run-done"));
  EXPECT_TRUE(repo.has_branch("squad-run-busy"));
}

TEST_F(SquadPruning, ARestartRemovesWhatAKilledWriteLeftInAKnownFolder) {
  create_run("squad-run-x", "Squad", repo.path());
  const std::string leftovers[] = {repo.path(".tmp." + new_uuid() + ".big.bin"),
                                   repo.path(".velmora/.tmp." + new_uuid() + ".squad_dispatch.json")};
  for (const std::string& leftover : leftovers) repo.write(leftover, "half of it");
  // It shares the prefix but has no UUID after it, so it counts as the user's file and must
  // survive.
  repo.write(".tmp.user-file", "mine");

  restart();
  wait_until_idle();

  for (const std::string& leftover : leftovers) EXPECT_FALSE(sandbox.exists(leftover)) << leftover;
  EXPECT_EQ(repo.read(".tmp.user-file"), "mine");
}

}  // namespace
}  // namespace velmora::squads
