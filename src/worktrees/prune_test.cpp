/*
 * Exercises the prune against a git repository built in a sandbox. Worktrees and stray directories
 * are set up under `.velmora-worktrees`, the prune runs, and its count is compared with what is
 * left on disk and in git's records. The count covers worktrees that git removed and leftover
 * directories deleted afterwards, but not records that only `git worktree prune` drops. The
 * fixture's set of live worktrees stays empty unless a test claims paths in it.
 */
#include "worktrees/prune.hpp"

#include <gmock/gmock.h>

#include <filesystem>

#include "base/files.hpp"
#include "runtime/spawn.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace velmora::worktrees {
namespace {

using testing::HasSubstr;
using testing::Not;

class WorktreePruneTest : public testing::Test {
 protected:
  std::string in_root(const std::string& name) const { return repo.path(".velmora-worktrees/" + name); }

  // The branch name is also the path under the root, so "task-a/nested" gives a worktree one level
  // deeper, inside a plain directory "task-a".
  std::string add_worktree(const std::string& branch) const {
    repo.git({"worktree", "add", "-b", branch, in_root(branch)});
    return in_root(branch);
  }

  /// Answers the path of its one uncommitted file.
  std::string add_dirty_worktree(const std::string& branch) const {
    return sandbox.write(add_worktree(branch) + "/work.txt", "work\n");
  }

  std::uint64_t prune(const std::string& folder) { return rt::block_on(prune_zombie_worktrees_body(live, folder)); }
  std::uint64_t prune() { return prune(repo.path()); }

  std::string subject(const std::string& revision) const { return repo.git({"log", "-1", "--format=%s", revision}); }

  // The repository is built inside the sandbox, so the sandbox has to be declared first.
  test::Sandbox sandbox;
  test::GitRepo repo{sandbox};
  LiveWorktrees live;
};

TEST_F(WorktreePruneTest, RemovesAndCountsOnlyItsOwnDirectories) {
  add_worktree("task-clean");
  add_dirty_worktree("task-dirty");
  std::filesystem::remove_all(add_worktree("task-gone"));
  sandbox.write(in_root("unknown/deep/file"), "");
  // The last path shares the root's leading characters without lying inside it, so a bare string
  // prefix test would wrongly match it.
  const std::string kept[] = {
      sandbox.write(in_root("file"), ""),
      sandbox.link(in_root("link"), sandbox.make_directory("elsewhere")),
      sandbox.write("elsewhere/file", ""),
      repo.path(".velmora-worktrees-mine"),
  };
  // Deleting "unknown" must remove this link itself and leave "elsewhere/file" behind it alone.
  sandbox.link(in_root("unknown/link"), sandbox.path("elsewhere"));
  repo.git({"worktree", "add", "-b", "mine", kept[3]});

  // Three registered worktrees, one of them already gone from disk, plus the leftover "unknown"
  // make 4.
  EXPECT_EQ(prune(), 4u);
  EXPECT_EQ(list_directory(in_root("")).size(), 2u);
  for (const std::string& path : kept) EXPECT_TRUE(path_exists(path)) << path;
  EXPECT_THAT(repo.git({"worktree", "list"}), Not(HasSubstr("[task-")));
  EXPECT_EQ(subject("task-clean"), "first");
  EXPECT_EQ(prune(), 0u);
}

TEST_F(WorktreePruneTest, WithoutARootGitStillForgetsVanishedWorktrees) {
  repo.git({"worktree", "add", "-b", "vanished", sandbox.path("vanished")});
  std::filesystem::remove_all(sandbox.path("vanished"));
  EXPECT_EQ(prune(), 0u);
  EXPECT_THAT(repo.git({"worktree", "list"}), Not(HasSubstr("vanished")));
}

TEST_F(WorktreePruneTest, CommitsUncommittedWorkBeforeRemovingIt) {
  // Makes a plain `git status` leave out work.txt, so the worktree would look clean if the prune
  // did not ask for untracked files itself.
  repo.git({"config", "status.showUntrackedFiles", "no"});
  add_dirty_worktree("task-12345678");
  EXPECT_EQ(prune(), 1u);
  EXPECT_EQ(subject("task-12345678"), "wip: unmerged agent work (12345678)");
  EXPECT_EQ(repo.git({"show", "task-12345678:work.txt"}), "work");
}

TEST_F(WorktreePruneTest, KeepsWorkThatCannotBePutOnABranch) {
  const std::string refused = add_dirty_worktree("task-a/nested");
  const std::string detached = add_worktree("task-detached");
  // A commit on a detached HEAD leaves the status empty, so only the missing branch name shows
  // that there is work to lose.
  test::git_in(detached, {"switch", "--detach"});
  test::git_in(detached, {"commit", "--allow-empty", "-m", "on no branch"});
  // Linked worktrees share this hook, so it comes after the setup's own commit, which it would
  // refuse.
  sandbox.link(repo.path(".git/hooks/pre-commit"), sandbox.install_program("hook", "exit 1"));

  EXPECT_EQ(prune(), 0u);
  // "task-a" is no worktree itself, and survives the leftover pass only because a kept path lies
  // within it.
  EXPECT_TRUE(path_exists(refused));
  EXPECT_TRUE(path_exists(detached));
}

TEST_F(WorktreePruneTest, KeepsWorktreesWhileGitCannotRun) {
  const std::string work = add_dirty_worktree("task-dirty");
  sandbox.make_directory(in_root("unknown"));
  // Set last, since the setup needs git too. Without git's list the linked worktree stays, while
  // the plain directory "unknown" is still deleted and counted.
  sandbox.set_env("PATH", sandbox.make_directory("empty"));
  EXPECT_EQ(prune(), 1u);
  EXPECT_TRUE(path_exists(work));
}

TEST_F(WorktreePruneTest, AHalfRemovedWorktreeNeverCommitsTheUsersChanges) {
  // Without its `.git` file, git run in this directory would find the enclosing repository and
  // commit the README.md change there.
  std::filesystem::remove(add_worktree("task-half") + "/.git");
  repo.write("README.md", "unfinished\n");

  EXPECT_EQ(prune(), 1u);
  EXPECT_EQ(subject("main"), "first");
  EXPECT_EQ(repo.git({"status", "--porcelain"}), " M README.md");
  EXPECT_THAT(repo.git({"worktree", "list"}), Not(HasSubstr("task-half")));
}

TEST_F(WorktreePruneTest, LeavesLiveWorktreesUntilTheirTasksEnd) {
  const std::string work = add_dirty_worktree("task-running");
  // The claims cover a worktree, one nested in a plain directory, and a directory that git does
  // not know yet.
  std::vector<LiveWorktrees::Claim> claims = {
      live.claim(in_root("task-running")),
      live.claim(add_worktree("task-a/nested")),
      live.claim(sandbox.make_directory(in_root("task-starting"))),
  };
  const std::string linked_folder = sandbox.link("shortcut", repo.path());

  EXPECT_EQ(prune(linked_folder), 0u);
  EXPECT_TRUE(path_exists(work));
  EXPECT_EQ(subject("task-running"), "first");
  EXPECT_EQ(list_directory(in_root("")).size(), 3u);

  claims.clear();
  prune();
  EXPECT_TRUE(list_directory(in_root("")).empty());
}

TEST_F(WorktreePruneTest, NeverFollowsALinkedRoot) {
  const std::string document = sandbox.write("documents/letters/a.txt", "");
  sandbox.link("project/.velmora-worktrees", sandbox.path("documents"));
  // Seen through the link, both "letters" and "mine" would look like directories to clear away.
  repo.git({"worktree", "add", "-b", "mine", sandbox.path("documents/mine")});

  EXPECT_EQ(prune(), 0u);
  EXPECT_TRUE(path_exists(document));
  EXPECT_TRUE(sandbox.exists("documents/mine"));
}

TEST_F(WorktreePruneTest, DeletesLeftoversOutsideARepository) {
  // The `.git` file points at a record that does not exist, so the directory counts as a leftover
  // even though git gives no list here.
  sandbox.write("plain/.velmora-worktrees/task-old/.git", "gitdir: ../../.git/worktrees/task-old\n");
  EXPECT_EQ(prune(sandbox.path("plain")), 1u);
  EXPECT_FALSE(sandbox.exists("plain/.velmora-worktrees/task-old"));
}

TEST_F(WorktreePruneTest, AnswersThePathGuardsRefusal) {
  EXPECT_THAT(test::error_of([&] { prune("/etc/project"); }), HasSubstr("Acesso negado"));
}

TEST_F(WorktreePruneTest, RunsInTheBackgroundAndDropsARefusal) {
  const std::string worktree = add_worktree("task-old");
  testing::internal::CaptureStderr();
  // The refused folder goes first, and its error must neither reach stderr nor stop the second
  // prune.
  background_worktree_prune(live, "/etc/project");
  background_worktree_prune(live, repo.path());
  EXPECT_TRUE(rt::wait_until_idle(test::kPatience));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(path_exists(worktree));
}

}  // namespace
}  // namespace velmora::worktrees
