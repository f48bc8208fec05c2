/*
 * Plays through what happens at the next start after the application died during a squad run. The
 * fixture builds the state that the kill leaves behind; a test may change it further, then
 * restarts and compares the branch, the files, the stash and the notices. Taking the notices waits
 * until the recovery has looked at the known folders, so what is checked after that call shows its
 * final result.
 */
#include <fcntl.h>
#include <sys/file.h>

#include <string_view>

#include "base/files.hpp"
#include "squads/squad_test_app.hpp"
#include "support/git_repo.hpp"

namespace velmora::squads {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// A squad run that the application did not live to end: its merges have left the user's checkout on the squad branch
/// and the user's changes in the run's stash entry.
class InterruptedRun : public SquadTestApp {
 protected:
  // The edits come first, because starting the squad branch is what stashes them. One file is
  // tracked and the other is not, so the stash has to cover both kinds. The commit on the squad
  // branch stands for the run's first merge, and the run is never ended.
  InterruptedRun() {
    repo.write("README.md", "the user's edit\n");
    repo.write("notes.txt", "the user's notes\n");
    call("init_squad_branch", {{"folder", repo.path()}, {"runId", "ab12cd34"}});
    create_run("squad-run-ab12cd34", "Squad", repo.path());
    repo.git({"switch", "squad-run-ab12cd34"});
    repo.commit("work.txt", "the first phase's work\n", "merge agent: dev into squad-run-ab12cd34");
  }

  json::value notices() { return call("take_squad_recovery_notices"); }

  void expect_everything_where_the_kill_left_it() const {
    EXPECT_EQ(repo.git({"branch", "--show-current"}), "squad-run-ab12cd34");
    EXPECT_THAT(repo.git({"stash", "list"}), HasSubstr("velmora-auto-stash-ab12cd34"));
  }

  test::GitRepo repo{sandbox};
};

TEST_F(InterruptedRun, TheNextStartGivesTheUserTheBranchAndTheChangesOfBefore) {
  restart();

  EXPECT_EQ(notices(), json::array());
  EXPECT_EQ(repo.git({"branch", "--show-current"}), "main");
  EXPECT_EQ(repo.read("README.md"), "the user's edit\n");
  EXPECT_EQ(repo.read("notes.txt"), "the user's notes\n");
  // The entry is dropped once its changes are back in the checkout, while the squad's own work
  // stays on its branch.
  EXPECT_EQ(repo.git({"stash", "list"}), "");
  EXPECT_EQ(repo.git({"show", "squad-run-ab12cd34:work.txt"}), "the first phase's work");
  EXPECT_EQ(call("get_active_squad_run").at("status"), "interrupted");
}

/// What happened to the checkout since the kill, so that it can no longer be put back cleanly.
class UnclearlyInterruptedRun : public InterruptedRun, public testing::WithParamInterface<const char*> {
 protected:
  // With "edited", a tracked file differs, so the recovery stops before any switch. With
  // "stash_conflicts", the checkout is clean and the switch to main succeeds, but the stashed edit
  // of README.md collides with the new commit there, so the recovery has to switch back to the
  // squad branch.
  void change_since_the_kill() {
    if (std::string_view(GetParam()) == "edited") {
      repo.write("work.txt", "edited since\n");
    } else {
      repo.git({"switch", "main"});
      repo.commit("README.md", "changed on main meanwhile\n");
      repo.git({"switch", "squad-run-ab12cd34"});
    }
  }
};

TEST_P(UnclearlyInterruptedRun, StaysWhereItWasAndTheUserIsToldOnce) {
  change_since_the_kill();
  restart();

  expect_everything_where_the_kill_left_it();
  const json::value told = notices();
  ASSERT_EQ(told.as_array().size(), 1U);
  EXPECT_EQ(told.at(0).at("stash"), "velmora-auto-stash-ab12cd34");
  EXPECT_EQ(told.at(0).at("branch"), "main");
  EXPECT_EQ(std::string(told.at(0).at("message").as_string()),
            "O squad squad-run-ab12cd34 foi interrompido em " + repo.path() +
                " e suas alterações locais não puderam ser devolvidas automaticamente: estão no stash "
                "\"velmora-auto-stash-ab12cd34\" (git stash list). Seu branch de trabalho era \"main\".");
  // The first call emptied the list and forgot the run's journal, so neither a second call nor
  // another start repeats the notice. The stash entry and the branch remain for the user.
  EXPECT_EQ(notices(), json::array());
  restart();
  EXPECT_EQ(notices(), json::array());
  expect_everything_where_the_kill_left_it();
}

INSTANTIATE_TEST_SUITE_P(, UnclearlyInterruptedRun, testing::Values("edited", "stash_conflicts"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(InterruptedRun, ARunThatEndedOrAnotherRunningInstancesRunIsLeftAlone) {
  // This is how a run ends normally. No journal is left afterwards, so the restart has nothing to
  // put back and the checkout stays on the squad branch.
  call("restore_squad_stash", {{"folder", repo.path()}, {"runId", "ab12cd34"}});
  restart();
  EXPECT_EQ(notices(), json::array());
  EXPECT_EQ(repo.git({"branch", "--show-current"}), "squad-run-ab12cd34");

  // Another profile's run on the same repository, while that profile runs.
  repo.git({"stash", "push", "-u", "-m", "velmora-auto-stash-other"});
  const std::string journal = test::git_in(repo.path(), {"rev-parse", "--absolute-git-dir"}) + "/velmora-squad-" +
                              std::string("6f74686572");  // "other"
  const std::string profile = sandbox.make_directory("other-profile");
  // One value a line: the owning profile's directory, the run's id, its squad branch and the
  // branch from before the run.
  sandbox.write(journal, profile + "\nother\nsquad-run-ab12cd34\nmain\n");
  const UniqueFd lock = open_file(profile + "/velmora.lock", O_RDWR | O_CREAT, 0600);
  // The held lock marks the other profile as running. It belongs to this open file, so a second
  // open of the same path is refused it even within this process, and it lasts until the
  // descriptor closes at the end of the test.
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  restart();

  EXPECT_EQ(notices(), json::array());
  EXPECT_EQ(repo.git({"branch", "--show-current"}), "squad-run-ab12cd34");
  EXPECT_THAT(repo.git({"stash", "list"}), HasSubstr("velmora-auto-stash-other"));
  // The journal must survive, since the owning instance may still need it.
  EXPECT_TRUE(sandbox.exists(journal));
}

}  // namespace
}  // namespace velmora::squads
