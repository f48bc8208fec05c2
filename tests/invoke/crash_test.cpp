// The application as a user's machine treats it: started twice, killed with SIGKILL, restarted.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/backend.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "db/sqlite.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/git_repo.hpp"
#include "support/sql_rows.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Leaves a process that stands for the agent and a grandchild that has left its tree: forked twice, in a session of
/// its own, with parent 1. The files are named after `$NAME`.
constexpr const char* kDaemonizingAgent = R"(
  echo $$ > "$SANDBOX/$NAME.pid"
  ( setsid bash -c 'echo $$ > "$0"; exec sleep 600' "$SANDBOX/$NAME.grandchild" & )
  sleep 600)";

/// The back end in this process holds the sandbox's `data`; the application that the tests start, kill and restart
/// as a process of its own works on `crashed`.
class Application : public tasks::TaskTestApp {
 protected:
  /// Runs one command in a start of its own and answers what it printed, or "error: " and its error.
  std::string invoke(const std::string& data, std::string command, const json::object& arguments = {}) {
    // The started program ends only when the work behind its command has ended, so a return from
    // here means that a spawned task has finished too. A failure shows as a non-zero exit, and its
    // text comes from standard error.
    const rt::Output output = rt::block_on(
        rt::run_command({.program = INVOKE_PROGRAM, .args = {data, std::move(command), to_json_text(arguments)}}));
    return output.success() ? output.out : "error: " + output.err;
  }

  /// A start that goes on until the work that the command started ends, or it is killed.
  rt::Child start_application(std::string command, const json::object& arguments) {
    return start_application_on(crashed, std::move(command), arguments);
  }

  rt::Child start_application_on(const std::string& data, std::string command, const json::object& arguments) {
    rt::Command start{.program = INVOKE_PROGRAM, .args = {data, std::move(command), to_json_text(arguments)}};
    // Nothing here reads the events and agent output that such a start prints, and a pipe left
    // unread would fill up and block it.
    start.out = start.err = rt::Command::Stdio::kNull;
    return rt::Child(start);
  }

  // SIGKILL cannot be caught, so the application gets no chance to tidy up. The wait reaps it,
  // after which it no longer holds its data directory and the next start can lock it.
  static void kill_application(const rt::Child& application) {
    ::kill(application.pid(), SIGKILL);
    application.wait_blocking();
  }

  std::string crashed = sandbox.path("crashed");
  test::GitRepo repo{sandbox};
};

TEST_F(Application, ASecondStartLeavesTheRunningTaskAlone) {
  install_agent(R"(echo $$ > "$SANDBOX/agent.pid"; await go; echo work > work.txt)");
  save_agent("t", "dev");
  start("t");
  const pid_t agent = test::wait_for_pid_file(sandbox.path("agent.pid"));

  // `data` is held by the back end in this process, so even a command that only reads is refused.
  // The checks below show that the refused start did no recovery first: agent, worktree and status
  // are as they were.
  EXPECT_EQ(invoke(sandbox.path("data"), "get_saved_agents"), "error: O Velmora KRO já está em execução.\n");

  EXPECT_TRUE(test::is_running(agent));
  EXPECT_TRUE(sandbox.exists("project/.velmora-worktrees/task-t"));
  EXPECT_THAT(sql("SELECT status FROM active_agents"), ElementsAre("working"));
  sandbox.write("go", "");
  EXPECT_EQ(outcome_of("t"), "success");
  EXPECT_EQ(repo.read("work.txt"), "work\n");
}

TEST_F(Application, AStartThatCannotLockItsDataDirectoryDoesNotStartAtAll) {
  sandbox.make_directory("crashed/velmora.lock");

  EXPECT_EQ(invoke(crashed, "get_saved_agents"),
            concat("error: O Velmora KRO não pode ser iniciado: a pasta de dados '", crashed,
                   "' não pôde ser travada para este processo (Is a directory (os error 21)).\n"));
  // The lock comes before the database: a start that fails to get it must not even create the
  // file.
  EXPECT_FALSE(sandbox.exists("crashed/velmora.db"));
}

TEST_F(Application, ClosingTheWindowEndsWhatLeftTheTaskTree) {
  install_agent(kDaemonizingAgent);
  start("agent");
  const ProcessTree tree = wait_for_tree("agent");

  // The grandchild has its own session and parent 1, so neither a signal to the agent's process
  // group nor a walk down from the agent would reach it.
  backend().stop_everything();

  EXPECT_TRUE(tree.ends_soon());
  EXPECT_EQ(outcome_of("agent"), "cancelled");
}

TEST_F(Application, TheOutputOfAKilledTaskIsInItsLog) {
  install_agent(R"(seq -f 'line %g of what the agent did' 120; echo $$ > "$SANDBOX/agent.pid"; exec sleep 600)");
  const rt::Child application = start_application("spawn_task", task_arguments("t"));
  test::wait_for_pid_file(sandbox.path("agent.pid"));
  db::Connection database(crashed + "/velmora.db");
  // The pid file proves only that the agent has written its 120 lines. A row in the log proves
  // that the application has begun to store them, which must come before the kill.
  ASSERT_TRUE(test::eventually([&] { return !test::sql_rows(database, "SELECT id FROM task_logs").empty(); }));
  kill_application(application);

  const std::string log = invoke(crashed, "get_task_logs", {{"id", "t"}});
  EXPECT_THAT(log, HasSubstr(R"(line 1 of what the agent did\r\n)"));
  EXPECT_THAT(log, HasSubstr(R"(line 120 of what the agent did\r\n)"));
}

TEST_F(Application, AMergeKilledBeforeItsCommitIsBackedOutAtTheNextStart) {
  // `squad` stays one commit behind main, without later.txt, so branch, commit and files all
  // differ between what the user had checked out and the merge's target. The checks below can then
  // tell whether each was put back.
  repo.commit("notes.txt", "original\n");
  repo.git({"branch", "squad"});
  repo.commit("later.txt", "only on main\n");
  const std::string squad = repo.git({"rev-parse", "squad"});
  repo.write("notes.txt", "the user's own change\n");
  // Git runs pre-merge-commit after the merge has succeeded and before it is committed. A hook
  // that sleeps there holds the merge at that point, and its pid file tells the test when to kill.
  sandbox.install_program("slow-hook", R"(echo $$ > "$SANDBOX/hook.pid"; exec sleep 600)");
  repo.git({"config", "core.hooksPath", sandbox.path("hooks")});
  sandbox.link("hooks/pre-merge-commit", sandbox.path("home/.local/bin/slow-hook"));
  install_agent("echo work > work.txt");
  const rt::Child application = start_application("spawn_task", task_arguments("t", {{"squadBranch", "squad"}}));
  test::wait_for_pid_file(sandbox.path("hook.pid"));
  kill_application(application);

  // Which command is sent does not matter: the start itself backs the merge out before the command
  // is answered.
  EXPECT_EQ(invoke(crashed, "get_effort"), "\"high\"\n");

  EXPECT_EQ(repo.git({"branch", "--show-current"}), "main");
  EXPECT_EQ(repo.git({"rev-parse", "squad"}), squad);
  EXPECT_EQ(repo.git({"status", "--porcelain"}), " M notes.txt");
  EXPECT_EQ(repo.read("notes.txt"), "the user's own change\n");
  EXPECT_EQ(repo.git({"show", "task-t:work.txt"}), "work");
  // Without this the next task's merge would sleep in the hook as well.
  repo.git({"config", "--unset", "core.hooksPath"});
  install_agent("echo more > more.txt");
  EXPECT_EQ(run("u"), "success");
  EXPECT_EQ(repo.read("more.txt"), "more\n");
}

TEST_F(Application, AMergeKilledInItsConflictResolutionIsBackedOutKeepingEveryEdit) {
  // One script plays both agents: run in the project itself it is the conflict resolver and hangs,
  // and run in the task's worktree it waits for `go` and edits README.md.
  install_agent(R"(if [ "$PWD" = "$SANDBOX/project" ]; then echo $$ > "$SANDBOX/resolver.pid"; exec sleep 600
                   else await go; echo mine > README.md; fi)");
  const rt::Child application = start_application("spawn_task", task_arguments("t"));
  // The commit on main has to wait until the agent has started, since a worktree made after it
  // would already contain it. As it is, both sides change README.md from "readme" and the merge
  // conflicts.
  ASSERT_TRUE(test::eventually([&] { return agent_starts() == 1; }));
  repo.commit("README.md", "meanwhile\n");
  sandbox.write("go", "");
  test::wait_for_pid_file(sandbox.path("resolver.pid"));
  repo.write("README.md", "resolved by hand\n");
  kill_application(application);

  EXPECT_EQ(invoke(crashed, "get_effort"), "\"high\"\n");

  EXPECT_FALSE(sandbox.exists("project/.git/MERGE_HEAD"));
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  EXPECT_EQ(repo.read("README.md"), "meanwhile\n");
  EXPECT_EQ(repo.git({"show", "task-t:README.md"}), "mine");
  // The edit made during the resolution belongs to no commit, so backing out would lose it but for
  // this copy. The entry's name is not fixed, hence the listing.
  const auto backups = list_directory(repo.path(".velmora-backup"));
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_EQ(repo.read(".velmora-backup/" + backups[0].name + "/README.md"), "resolved by hand\n");

  // The merge is settled for good: what the user stages from now on is theirs, at every later start too.
  EXPECT_FALSE(sandbox.exists("project/.git/velmora-merge"));
  repo.write("README.md", "staged by the user\n");
  repo.git({"add", "README.md"});
  EXPECT_EQ(invoke(crashed, "get_effort"), "\"high\"\n");
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  README.md");
  EXPECT_EQ(repo.read("README.md"), "staged by the user\n");
}

TEST_F(Application, AMergeKilledAfterItsCommitIsFinishedAtTheNextStart) {
  invoke(crashed, "save_agent", {{"id", "abcdefgh-1"}, {"role", "dev"}, {"folder", folder}});
  const std::string before = repo.git({"rev-parse", "HEAD"});
  repo.git({"switch", "-c", "task-abcdefgh"});
  repo.commit("work.txt", "work\n");
  repo.git({"switch", "main"});
  // Main has not moved since the branch was made, so a plain merge would fast-forward; --no-ff
  // makes the merge commit that the test needs.
  repo.git({"merge", "--no-ff", "-m", "merge agent: dev into main", "task-abcdefgh"});
  const std::string merged = repo.git({"rev-parse", "HEAD"});
  // What the commit had not cleared away yet, and what the merge had noted down.
  repo.write(".git/MERGE_HEAD", repo.git({"rev-parse", "task-abcdefgh"}) + "\n");
  repo.write(".git/MERGE_MSG", "merge agent: dev into main\n");
  // One line each for the task's id, its branch, main, the commit before the merge and main again.
  // HEAD is already past that commit, so here the start must finish the merge, not back it out.
  repo.write(".git/velmora-merge", concat("abcdefgh-1\ntask-abcdefgh\nmain\n", before, "\nmain\n"));

  EXPECT_EQ(invoke(crashed, "get_effort"), "\"high\"\n");
  EXPECT_EQ(invoke(crashed, "get_saved_agents"),
            concat(R"([{"id":"abcdefgh-1","role":"dev","folder":")", folder, R"(","status":"done"}])", "\n"));

  EXPECT_FALSE(sandbox.exists("project/.git/MERGE_HEAD"));
  EXPECT_EQ(repo.git({"rev-parse", "HEAD"}), merged);
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  // The branch can go because its work is in main; after a merge that is backed out it is kept, as
  // the place that still holds the work.
  EXPECT_FALSE(repo.has_branch("task-abcdefgh"));
}

/// A second profile (another data directory) that works on the same repository as the back end in this process.
class TwoProfiles : public Application {
 protected:
  /// Starts the other profile with the repository among its folders, as after a task it once ran there.
  void start_other_profile() {
    // Two starts are needed: the first looks at its known folders before the command adds this
    // one, so only the second examines the repository.
    invoke(other, "save_agent", {{"id", "other-task"}, {"role", "dev"}, {"folder", folder}});
    EXPECT_EQ(invoke(other, "get_effort"), "\"high\"\n");
  }

  // A data directory of its own has a lock of its own, so this start is not refused and has to
  // notice in some other way that the repository is in use.
  std::string other = sandbox.path("other");
};

TEST_F(TwoProfiles, TheOtherStartLeavesTheWorktreeOfARunningTaskAlone) {
  install_agent(R"(echo $$ > "$SANDBOX/agent.pid"; await go; echo work > work.txt)");
  start("t");
  test::wait_for_pid_file(sandbox.path("agent.pid"));

  start_other_profile();

  EXPECT_TRUE(sandbox.exists("project/.velmora-worktrees/task-t/README.md"));
  sandbox.write("go", "");
  EXPECT_EQ(outcome_of("t"), "success");
  EXPECT_EQ(repo.read("work.txt"), "work\n");
}

TEST_F(TwoProfiles, TheOtherStartLeavesAMergeUnderWayAlone) {
  // Unlike a hook that sleeps on, this one ends once `go` exists, so the merge held open here can
  // still be committed after the other start.
  sandbox.install_program("slow-hook",
                          R"(echo $$ > "$SANDBOX/hook.pid"; until [ -e "$SANDBOX/go" ]; do sleep 0.01; done)");
  repo.git({"config", "core.hooksPath", sandbox.path("hooks")});
  sandbox.link("hooks/pre-merge-commit", sandbox.path("home/.local/bin/slow-hook"));
  install_agent("echo work > work.txt");
  start("t");
  test::wait_for_pid_file(sandbox.path("hook.pid"));

  start_other_profile();

  sandbox.write("go", "");
  EXPECT_EQ(outcome_of("t"), "success");
  EXPECT_EQ(repo.read("work.txt"), "work\n");
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "merge agent: agent into main");
}

TEST_F(TwoProfiles, AWorktreeOrMergeOfAProfileThatHasEndedIsPutRight) {
  sandbox.install_program("slow-hook", R"(echo $$ > "$SANDBOX/hook.pid"; exec sleep 600)");
  repo.git({"config", "core.hooksPath", sandbox.path("hooks")});
  sandbox.link("hooks/pre-merge-commit", sandbox.path("home/.local/bin/slow-hook"));
  install_agent("echo work > work.txt");
  // Both leftovers belong to `crashed`, which is dead by the time `other` starts. What decides is
  // whether the owner still runs, not whose they are.
  const rt::Child application = start_application("spawn_task", task_arguments("t"));
  test::wait_for_pid_file(sandbox.path("hook.pid"));
  kill_application(application);
  repo.git({"config", "--unset", "core.hooksPath"});

  start_other_profile();

  EXPECT_FALSE(sandbox.exists("project/.git/velmora-merge"));
  EXPECT_FALSE(sandbox.exists("project/.velmora-worktrees/task-t"));
  EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
  EXPECT_EQ(repo.git({"show", "task-t:work.txt"}), "work");
}

/// A disk of its own that the test can fill; only root may mount one.
class FullDisk : public Application {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", sandbox.make_directory("disk").c_str(), "tmpfs", 0, "size=40m") != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    // GoogleTest runs TearDown after a skip too, hence the flag. MNT_DETACH unmounts even while
    // something still has a file open there, which a plain umount would refuse as busy.
    if (mounted_) ::umount2(disk.c_str(), MNT_DETACH);
  }

  /// Also what has been freed since the last time.
  void fill_disk() const {
    const UniqueFd filler = open_file(disk + "/filler", O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(1 << 16, 'x');
    // Blocks of 65536 bytes, so at most 640 fit in the 40 MiB. A last partial write still returns
    // a positive count; the next returns -1 and ends the loop. O_APPEND lets a later call add to
    // the same file.
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
  }

  std::string disk = sandbox.path("disk");
  std::string data = disk + "/data";

 private:
  bool mounted_ = false;
};

/// An agent that talks until it is told to stop, and then does its work.
constexpr const char* kTalkativeAgent = R"(
  while [ ! -e "$SANDBOX/stop" ]; do seq -f 'line %g of what the agent has to say about it' 2000; done
  echo work > work.txt)";

TEST_F(FullDisk, ReadingWorksOnADiskThatWasFullBeforeAnyReserveWasMade) {
  invoke(data, "save_chat_message", {{"role", "user"}, {"content", "hello"}});
  // As on a disk that never had room for one.
  std::remove((data + "/velmora.reserve").c_str());
  fill_disk();

  for (int start = 0; start < 2; ++start) {
    EXPECT_THAT(invoke(data, "get_chat_messages"), HasSubstr(R"("content":"hello")")) << start;
  }
}

TEST_F(FullDisk, WhatFilledItWhileATaskWroteCanBeFreedFromTheApplicationAfterARestart) {
  install_agent(kTalkativeAgent);
  const rt::Child application = start_application_on(data, "spawn_task", task_arguments("t"));
  // The file can exist before its tables do, so an error from the query counts as "not yet"
  // instead of failing the test.
  ASSERT_TRUE(test::eventually([&] {
    return sandbox.exists(data + "/velmora.db") &&
           unless_error([&] {
             db::Connection database(data + "/velmora.db");
             return !test::sql_rows(database, "SELECT id FROM task_logs").empty();
           }).value_or(false);
  }));
  fill_disk();
  // The agent goes on talking to a full disk for a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // `stop` and the repository lie outside the small disk, so the agent can end and its work be
  // merged although the log has no room.
  sandbox.write("stop", "");
  application.wait_blocking();
  EXPECT_EQ(repo.read("work.txt"), "work\n");

  // The filler file is still there, so the room for what follows can come only from what the
  // application itself gives up. How many log entries are pruned depends on how much got stored,
  // hence the pattern.
  EXPECT_THAT(invoke(data, "prune_old_logs", {{"days", 0}}), testing::MatchesRegex("[0-9]+\n"));
  EXPECT_EQ(invoke(data, "purge_all_data"), "null\n");
  EXPECT_EQ(invoke(data, "save_chat_message", {{"role", "user"}, {"content", "hello"}}), "null\n");
  EXPECT_THAT(invoke(data, "get_chat_messages"), HasSubstr(R"("content":"hello")"));
  std::remove(sandbox.path("stop").c_str());
  install_agent("echo more > more.txt");
  EXPECT_EQ(invoke(data, "spawn_task", task_arguments("u")), "\"u\"\n");
  EXPECT_EQ(repo.read("more.txt"), "more\n");
  db::Connection database(data + "/velmora.db");
  EXPECT_THAT(test::sql_rows(database, "PRAGMA integrity_check"), ElementsAre("ok"));
}

TEST_F(FullDisk, StillOpensTheDatabaseSoThatItCanBeReadAndPurged) {
  invoke(data, "save_agent", {{"id", "a"}, {"role", "dev"}, {"folder", folder}});
  invoke(data, "save_chat_message", {{"role", "user"}, {"content", "hello"}});
  fill_disk();

  EXPECT_THAT(invoke(data, "get_saved_agents"), HasSubstr(R"("id":"a")"));
  EXPECT_THAT(invoke(data, "get_chat_messages"), HasSubstr(R"("content":"hello")"));
  EXPECT_EQ(invoke(data, "prune_old_logs", {{"days", 30}}), "0\n");
  {
    // The block closes this connection before the purge, which then has the database to itself.
    db::Connection database(data + "/velmora.db");
    EXPECT_THAT(test::sql_rows(database, "PRAGMA integrity_check"), ElementsAre("ok"));
  }
  EXPECT_EQ(invoke(data, "purge_all_data"), "null\n");
  EXPECT_EQ(invoke(data, "get_saved_agents"), "[]\n");
}

/// Each case starts something that leaves a process tree, with a grandchild that has left it, named after the case.
class Survivors : public Application, public testing::WithParamInterface<const char*> {
 protected:
  rt::Child start_case() {
    const std::string name = GetParam();
    if (name == "agent") {
      install_agent(kDaemonizingAgent);
      return start_application("spawn_task", task_arguments("agent"));
    }
    if (name == "resolver") {
      install_agent(concat(R"(if [ "$PWD" = "$SANDBOX/project" ]; then NAME=resolver; )", kDaemonizingAgent,
                           "\nelse await go; echo mine > README.md; fi"));
      rt::Child application = start_application("spawn_task", task_arguments("t"));
      EXPECT_TRUE(test::eventually([&] { return agent_starts() == 1; }));
      repo.commit("README.md", "meanwhile\n");
      sandbox.write("go", "");
      return application;
    }
    if (name == "chat") {
      install_agent(kDaemonizingAgent);
      return start_application("chat_redazir", {{"folder", folder}, {"prompt", "chat"}, {"model", ""}});
    }
    sandbox.install_program("npm", concat("NAME=server\n", kDaemonizingAgent));
    sandbox.write("project/package.json", R"({"scripts":{"dev":"vite"}})");
    return start_application("start_preview_server", {{"folder", folder}});
  }
};

TEST_P(Survivors, TheNextStartEndsWhatAKilledApplicationLeftRunning) {
  // Not ours, though it runs the same program as the agents: one that another data directory started, and one that
  // nothing started.
  rt::Child other = rt::Child(
      rt::Command{.program = "bash", .args = {"-c", "VELMORA_INSTANCE=" + sandbox.path("other") + " exec sleep 600"}});
  // VELMORA_INSTANCE is unset in case the test's own environment has it. `exec` keeps the process
  // id, so pid() names the `sleep`.
  rt::Child stranger =
      rt::Child(rt::Command{.program = "bash", .args = {"-c", "unset VELMORA_INSTANCE; exec sleep 600"}});

  const rt::Child application = start_case();
  const ProcessTree tree = wait_for_tree(GetParam());
  kill_application(application);
  // Both must have outlived the application; otherwise the check after the next start would prove
  // nothing.
  EXPECT_TRUE(test::is_running(tree.leader));
  EXPECT_TRUE(test::is_running(tree.grandchild));

  EXPECT_EQ(invoke(crashed, "get_effort"), "\"high\"\n");
  EXPECT_TRUE(tree.ends_soon());
  EXPECT_TRUE(test::is_running(other.pid()));
  EXPECT_TRUE(test::is_running(stranger.pid()));
}

// Each name picks the branch in start_case, the tree that the test waits for and the test's own
// name, so it has to consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, Survivors, testing::Values("agent", "resolver", "chat", "server"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmora
