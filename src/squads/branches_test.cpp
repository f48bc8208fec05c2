/*
 * Runs the squad branch commands by name through the test app, against real git repositories in a
 * sandbox. The usual path is a local edit, an init that stashes it and creates the run's branch,
 * commits that stand in for the squad's work, then a restore or a rollback. Init does not check
 * the branch out, so a test that needs commits on it does so itself. The checks read the git
 * state, above all status, the stash list and the current branch, because what matters is that the
 * user's work is either back in the tree or still stashed.
 */
#include <gmock/gmock.h>

#include "support/git_repo.hpp"
#include "support/test_app.hpp"

namespace velmora::squads {
namespace {

using namespace std::literals;
using test::error_of;
using test::git_in;
using testing::HasSubstr;
using testing::StartsWith;

class SquadBranches : public test::TestApp, public testing::Test {
 protected:
  // The default id matches the one fixed in rollback(), so a plain init() can be followed by a
  // rollback() without naming the run.
  std::string init_in(const std::string& folder, const std::string& run_id = "ab12") {
    return call_text("init_squad_branch", {{"folder", folder}, {"runId", run_id}});
  }
  std::string init(const std::string& run_id = "ab12") { return init_in(repo.path(), run_id); }
  bool restore_in(const std::string& folder, const std::string& run_id = "ab12") {
    return call("restore_squad_stash", {{"folder", folder}, {"runId", run_id}}).as_bool();
  }
  bool restore(const std::string& run_id = "ab12") { return restore_in(repo.path(), run_id); }
  void rollback() { call("rollback_squad_run", {{"folder", repo.path()}, {"branchName", "squad-run-ab12"}}); }

  /// Starts a run over an uncommitted edit of README.md.
  void init_with_local_edit() {
    repo.write("README.md", "mine\n");
    init();
  }

  /// Answers the branch on which the rollback leaves a project that was on the squad's.
  std::string rollback_from_squad_branch() {
    // "-B" creates the branch again at HEAD, so the helper can be called several times in a test
    // although each rollback deletes the branch.
    repo.git({"checkout", "-B", "squad-run-ab12"});
    rollback();
    EXPECT_FALSE(repo.has_branch("squad-run-ab12"));
    return repo.git({"branch", "--show-current"});
  }

  std::string status() { return repo.git({"status", "--porcelain"}); }
  // "%s" leaves out the stash@{n} index, so expected texts do not depend on an entry's position.
  std::string stashes() { return repo.git({"stash", "list", "--format=%s"}); }

  test::GitRepo repo{sandbox};
};

// Git refuses to commit without an identity, so the initial commit has to carry its own, which the
// log shows as the author. That commit holds .gitignore alone. The source file goes into the
// stash, while the ignored debug.log stays where it is.
TEST_F(SquadBranches, APlainFolderBecomesARepositoryWithItsFilesStashed) {
  sandbox.write("home/.gitconfig", "[init]\ndefaultBranch = main\n");  // a user who has never set an identity
  const std::string folder = sandbox.path("plain");
  sandbox.write("plain/src/app.js", "code");
  sandbox.write("plain/debug.log", "ignored");

  EXPECT_EQ(init_in(folder), "squad-run-ab12");

  EXPECT_EQ(git_in(folder, {"log", "--format=%an: %s", "--name-only", "squad-run-ab12"}),
            "Velmora: chore: initial commit\n\n.gitignore");
  EXPECT_EQ(git_in(folder, {"branch", "--show-current"}), "main");
  EXPECT_EQ(git_in(folder, {"stash", "list"}), "stash@{0}: On main: velmora-auto-stash-ab12");
  EXPECT_FALSE(sandbox.exists("plain/src"));
  EXPECT_TRUE(sandbox.exists("plain/debug.log"));
  EXPECT_TRUE(sandbox.exists("plain/.velmora"));

  EXPECT_TRUE(restore_in(folder));
  EXPECT_EQ(sandbox.read("plain/src/app.js"), "code");
}

TEST_F(SquadBranches, ACleanRepositoryOnlyGainsTheBranchWhichIsThenReused) {
  const std::string first = repo.git({"rev-parse", "HEAD"});
  init();
  EXPECT_EQ(repo.git({"rev-parse", "HEAD"}), first);
  EXPECT_EQ(stashes(), "");
  EXPECT_EQ(status(), "");

  // HEAD moves on between the two calls. The second init finds the branch and leaves it at the
  // first commit, so a run that starts again keeps its work.
  repo.commit("later.txt", "later");
  EXPECT_EQ(init(), "squad-run-ab12");
  EXPECT_EQ(repo.git({"rev-parse", "squad-run-ab12"}), first);
}

TEST_F(SquadBranches, OnlyALocalBranchOfTheNameCounts) {
  const std::string first = repo.git({"rev-parse", "HEAD"});
  repo.commit("later.txt", "later");
  // A bare name would also resolve to this tag. The lookup under refs/heads does not, so the
  // branch is still created, at HEAD and not at the tagged commit.
  repo.git({"tag", "squad-run-ab12", first});
  EXPECT_EQ(init(), "squad-run-ab12");
  EXPECT_TRUE(repo.has_branch("squad-run-ab12"));
  EXPECT_EQ(repo.git({"rev-parse", "refs/heads/squad-run-ab12"}), repo.git({"rev-parse", "HEAD"}));
}

TEST_F(SquadBranches, AFolderInsideARepositoryUsesThatRepository) {
  repo.write("app/new.txt", "new");
  // This edit lies outside the folder given to init, yet it is stashed and restored with the rest,
  // since the stash covers the whole enclosing repository.
  repo.write("README.md", "mine\n");
  init_in(repo.path("app"));
  EXPECT_FALSE(sandbox.exists(repo.path("app/.git")));
  EXPECT_TRUE(repo.has_branch("squad-run-ab12"));
  EXPECT_EQ(status(), "");

  EXPECT_TRUE(restore_in(repo.path("app")));
  EXPECT_EQ(status(), " M README.md\n?? app/");
}

TEST_F(SquadBranches, TheHomeFolderIsNeverStashed) {
  // Without git, a refusal that broke could do no harm to the machine that runs this test.
  {
    test::Sandbox without_git;
    without_git.set_env("PATH", without_git.path("nothing"));
    // Besides the home itself, spelled with a trailing slash or reached through a link, the list
    // holds folders above it, whose trees would contain it.
    for (const std::string& folder : {"/"s, ""s, "."s, "~"s, without_git.home() + "/", without_git.path(),
                                      without_git.link("link", without_git.home())}) {
      EXPECT_THAT(error_of([&] { init_in(folder); }), StartsWith("Pasta de projeto inválida: ")) << folder;
    }
  }
  // A folder below the home is accepted and becomes its own repository. This has to come before
  // the home is made one, or git would find the enclosing repository instead.
  EXPECT_EQ(init_in(sandbox.make_directory("home/project")), "squad-run-ab12");

  git_in(sandbox.home(), {"init"});
  // The folder itself would pass. It is refused because the top level that git reports for it is
  // the home.
  EXPECT_THAT(error_of([&] { init_in(sandbox.make_directory("home/among-dotfiles")); }), HasSubstr("HOME"));
  EXPECT_TRUE(sandbox.exists("home/.gitconfig"));
}

TEST_F(SquadBranches, ThePilotsDispatchFileStaysOutOfTheStash) {
  repo.write(".velmora/squad_dispatch.json", "pending");
  repo.write("notes.txt", "notes");
  init_with_local_edit();
  EXPECT_EQ(repo.read(".velmora/squad_dispatch.json"), "pending");
  EXPECT_EQ(status(), "");

  // The file changes while the run is on. Had init stashed it, the restore would meet a newer
  // version in its place.
  repo.write(".velmora/squad_dispatch.json", "done");
  EXPECT_TRUE(restore());
  EXPECT_EQ(repo.read(".velmora/squad_dispatch.json"), "done");
  EXPECT_EQ(status(), " M README.md\n?? notes.txt");
}

TEST_F(SquadBranches, AnUntrackedFileThatTheRunCommittedAsItWasComesBack) {
  // The pilot writes .gitignore into a project without one; each task commits the same file.
  repo.write(".gitignore", "node_modules/\n");
  repo.write("other.txt", "mine\n");
  init_with_local_edit();
  // The commit goes to the squad branch, which stays checked out during the restore. Git will not
  // write a stashed untracked file over an existing one, so the identical copy needs handling of
  // its own. Afterwards .gitignore is tracked and unchanged, and thus missing from the status.
  repo.git({"checkout", "-q", "squad-run-ab12"});
  repo.commit(".gitignore", "node_modules/\n");

  EXPECT_TRUE(restore());
  EXPECT_EQ(stashes(), "");
  EXPECT_EQ(status(), " M README.md\n?? other.txt");
  EXPECT_EQ(repo.read(".gitignore"), "node_modules/\n");
}

TEST_F(SquadBranches, AnUntrackedFileThatTheRunCommittedDifferentlyStaysStashed) {
  repo.write(".gitignore", "mine/\n");
  init_with_local_edit();
  repo.git({"checkout", "-q", "squad-run-ab12"});
  repo.commit(".gitignore", "node_modules/\n");

  // The two versions differ, so the committed one stays in the tree and the user's remains in the
  // stash, where neither is lost.
  EXPECT_FALSE(restore());
  EXPECT_THAT(stashes(), HasSubstr("velmora-auto-stash-ab12"));
  EXPECT_EQ(repo.read(".gitignore"), "node_modules/\n");
}

TEST_F(SquadBranches, ALinkedVelmoraFolderDoesNotHideItsTarget) {
  sandbox.link(repo.path(".velmora"), sandbox.make_directory("elsewhere"));
  init();
  EXPECT_FALSE(sandbox.exists("elsewhere/.gitignore"));
}

TEST_F(SquadBranches, ChangesComeBackAfterABranchNameThatGitRefuses) {
  repo.write("README.md", "mine\n");
  // Git allows no ".." in a branch name, so init fails at its last step, when the edit is already
  // stashed. The restore must work without a branch.
  EXPECT_THAT(error_of([&] { init("a..b"); }), HasSubstr("squad-run-a..b"));
  EXPECT_TRUE(restore("a..b"));
  EXPECT_EQ(repo.read("README.md"), "mine\n");
}

TEST_F(SquadBranches, RestorePopsOnlyTheRunsOwnEntryUnderEitherName) {
  // The id "ab123" begins with "ab12", so a search by prefix would take this entry for the other
  // run's.
  repo.write("other.txt", "of a run with a longer id");
  init("ab123");
  for (const char* name : {"ab12", "squad-run-ab12", "squad-run-squad-run-ab12"}) {
    init_with_local_edit();
    // The user's own entry is pushed last and lies on top, so popping the newest entry would bring
    // back own.txt instead of the README.md edit.
    repo.write("own.txt", "the user's own stash");
    repo.git({"stash", "push", "-u"});

    EXPECT_TRUE(restore(name));
    EXPECT_EQ(status(), " M README.md") << name;
  }
  EXPECT_TRUE(restore()) << "nothing is left to restore";
  EXPECT_THAT(stashes(), HasSubstr("velmora-auto-stash-ab123"));
  // A folder that is no repository has nothing to give back either, which counts as success.
  EXPECT_TRUE(restore_in(sandbox.make_directory("plain")));
}

TEST_F(SquadBranches, AConflictingEntryStaysStashedAndWorkDoneMeanwhileSurvives) {
  repo.commit("edited.txt", "old\n");
  init_with_local_edit();
  // This commit changes the line that the stashed edit changes, so the entry cannot be applied.
  // The failed attempt must leave the later edits as they were, staged or not.
  repo.commit("README.md", "the squad's\n");
  repo.write("edited.txt", "edited meanwhile\n");
  repo.write("staged.txt", "staged meanwhile\n");
  repo.git({"add", "staged.txt"});

  EXPECT_FALSE(restore());
  EXPECT_EQ(status(), " M edited.txt\nA  staged.txt");
  EXPECT_EQ(repo.read("staged.txt"), "staged meanwhile\n");

  // Dropping the squad's commit removes the conflict, and the entry that was kept can then be
  // applied.
  repo.git({"reset", "--hard", "HEAD~1"});
  EXPECT_TRUE(restore());
  EXPECT_EQ(repo.read("README.md"), "mine\n");
}

TEST_F(SquadBranches, AStashedFileThatTheRunCommittedAsItWasDoesNotStopTheRestore) {
  // The pilot's folder preparation wrote .gitignore before the run, and the run's merge committed the same file.
  repo.write(".gitignore", ".velmora/\n");
  repo.write("mine.txt", "untracked of the user's\n");
  init_with_local_edit();
  // Here the commit lands on main, as after a merge, and not on the squad branch.
  repo.commit(".gitignore", ".velmora/\n");

  EXPECT_TRUE(restore());
  EXPECT_EQ(stashes(), "");
  EXPECT_EQ(repo.read(".gitignore"), ".velmora/\n");
  EXPECT_EQ(repo.read("mine.txt"), "untracked of the user's\n");
  EXPECT_EQ(status(), " M README.md\n?? mine.txt");
}

TEST_F(SquadBranches, AStashedFileThatTheRunWroteOtherwiseKeepsTheEntryStashed) {
  repo.write(".gitignore", "mine\n");
  init_with_local_edit();
  repo.commit(".gitignore", "the run's\n");

  EXPECT_FALSE(restore());
  EXPECT_EQ(repo.read(".gitignore"), "the run's\n");
  EXPECT_THAT(stashes(), HasSubstr("velmora-auto-stash-ab12"));
}

TEST_F(SquadBranches, RestoreLeavesAMergeInProgressAlone) {
  init_with_local_edit();
  repo.commit("both.txt", "ours\n");
  repo.git({"checkout", "squad-run-ab12"});
  repo.commit("both.txt", "theirs\n");
  // Both branches add both.txt with different content, so the merge stops with a conflict and the
  // git helper throws. Status "AA" marks a file added on both sides.
  EXPECT_ANY_THROW(repo.git({"merge", "main"}));
  repo.write("both.txt", "half resolved\n");

  // The README.md edit stays stashed, and the half resolved file keeps its content.
  EXPECT_FALSE(restore());
  EXPECT_EQ(status(), "AA both.txt");
  EXPECT_EQ(repo.read("both.txt"), "half resolved\n");
}

TEST_F(SquadBranches, OnlySquadBranchesCanBeRolledBack) {
  const auto refusal_of = [&](const std::string& branch) {
    // The folder is one that the path guard denies. Getting the branch message instead shows that
    // the name is checked first.
    return refusal("rollback_squad_run", {{"folder", "/etc"}, {"branchName", branch}});
  };
  // The s suffix keeps the trailing NUL in the last name, which would otherwise end before it.
  for (const std::string& branch : {"main"s, ""s, "squad-ru"s, " squad-run-a"s, "squad-run-a\0"s}) {
    EXPECT_EQ(refusal_of(branch), "Apenas branches gerenciadas 'squad-run-*' podem sofrer rollback") << branch;
  }
  // The bare prefix passes the name check, so the refusal now comes from the folder.
  EXPECT_THAT(refusal_of("squad-run-"), StartsWith("Acesso negado"));
}

TEST_F(SquadBranches, RollbackDropsUnmergedWorkAndRestoresTheUsersChanges) {
  init_with_local_edit();
  repo.git({"checkout", "squad-run-ab12"});
  repo.commit("README.md", "the squad's\n");

  // The squad's commit was never merged, so the deletion has to be forced. Leaving for main first
  // puts README.md back to the version that the stashed edit was made on.
  EXPECT_EQ(rollback_from_squad_branch(), "main");
  EXPECT_EQ(repo.read("README.md"), "mine\n");
  EXPECT_EQ(stashes(), "");
}

TEST_F(SquadBranches, RollbackOfAMissingBranchRestoresNothing) {
  init_with_local_edit();
  repo.git({"branch", "-D", "squad-run-ab12"});
  // The deletion fails and throws before the restore is reached, so the entry stays in the stash.
  EXPECT_THAT(error_of([&] { rollback(); }), HasSubstr("squad-run-ab12"));
  EXPECT_EQ(stashes(), "On main: velmora-auto-stash-ab12");
}

TEST_F(SquadBranches, RollbackLeavesForTheDefaultBranchThenMainThenMasterThenNone) {
  // The file shares its name with a branch. Once that branch is gone, a checkout of "main" without
  // "--" would reset the file and lose the edit, which the last check would show.
  repo.commit("main", "a file named like the branch\n");
  repo.write("main", "edited\n");
  repo.git({"branch", "master"});
  repo.git({"branch", "trunk"});
  repo.git({"update-ref", "refs/remotes/origin/trunk", "HEAD"});
  repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/trunk"});
  EXPECT_EQ(rollback_from_squad_branch(), "trunk");

  // Without origin/HEAD the default falls back to "main".
  repo.git({"symbolic-ref", "--delete", "refs/remotes/origin/HEAD"});
  EXPECT_EQ(rollback_from_squad_branch(), "main");

  repo.git({"branch", "-m", "main", "renamed"});
  EXPECT_EQ(rollback_from_squad_branch(), "master");

  repo.git({"branch", "-m", "master", "renamed-too"});
  // With neither main nor master left, HEAD is detached, for which git shows an empty branch name.
  EXPECT_EQ(rollback_from_squad_branch(), "");
  EXPECT_EQ(repo.read("main"), "edited\n");
}

}  // namespace
}  // namespace velmora::squads
