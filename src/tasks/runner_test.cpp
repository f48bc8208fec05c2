/*
 * Follows started tasks to their end and checks what is left: the events, the stored status and
 * log, the output in the pane and the registry's entries. Most tests start tasks through the
 * application's own commands, with a small shell script as the agent. One calls run_task with a
 * hand-made RunningTask and plays the log writer itself, to decide when the log counts as stored.
 * Failures are provoked by SQL triggers, a page limit, poisoned locks and a throwing event
 * callback.
 */
#include "tasks/runner.hpp"

#include <atomic>
#include <thread>

#include "db/database.hpp"
#include "runtime/channel.hpp"
#include "runtime/spawn.hpp"
#include "tasks/task_log.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::ElementsAre;

class Runner : public TaskTestApp {
 protected:
  void expect_nothing_left_behind() {
    wait_until_idle();
    const auto is_empty = [](const auto& entries) { return entries.empty(); };
    EXPECT_TRUE(registry().task_cancels.with(is_empty));
    EXPECT_TRUE(registry().task_pids.with(is_empty));
  }
};

// The checks sit in the event callback, so they see the database as it is at the announcement and
// not some time later.
TEST_F(Runner, HasStoredTheLogAndTheStatusWhenItAnnouncesTheEnd) {
  // An exit with 143, which is 128 plus SIGTERM, is reported as cancelled although no kill_task
  // was called.
  install_agent(R"(seq -f 'line %g' 2000; [ $NAME = good ] || exit 143)");
  std::vector<std::string> at_the_end;
  host.on_event = [&](const test::Event& event) {
    if (event.name != "task-finished") return;
    EXPECT_TRUE(get_task_logs(state<db::DbState>(), event.id(), std::nullopt) == host.output(event.id()));
    at_the_end.push_back(to_json_text(event.payload));
    at_the_end.push_back(sql("SELECT status FROM active_agents WHERE id = '" + event.id() + "'").at(0));
  };

  for (const char* id : {"good", "bad"}) {
    save_agent(id, "dev");
    start(id, {{"squadBranch", "squad"}});
    // Letting one task end before the next starts fixes the order of the four entries compared
    // below.
    expect_nothing_left_behind();
  }

  EXPECT_THAT(at_the_end, ElementsAre(R"({"id":"good","success":true})", "done",
                                      R"({"id":"bad","success":false,"reason":"cancelled"})", "failed"));
}

TEST_F(Runner, AnnouncesTheEndOnlyOnceALogWriterThatIsSlowHasStoredEverything) {
  install_agent("echo done");
  rt::Channel log = rt::make_channel(kLogChannelCapacity);
  rt::Trigger log_stored;
  // Atomic, since the callback may run on another thread than the test.
  std::atomic<bool> stored = false;
  std::atomic<bool> announced_early = false;
  host.on_event = [&](const test::Event& event) {
    if (event.name == "task-finished" && !stored) announced_early = true;
  };
  RunningTask task{.request = {.prompt = "t", .provider = "claude"},
                   .worktree = {.task_id = "t", .short_id = "t", .folder = folder},
                   .registry = registry(),
                   .run = registry().begin_task("t"),
                   .output = TaskOutput(host, "t", std::move(log.sender))};
  rt::spawn(run_task(app(), std::move(task),
                     {.worktree_lock = registry().worktree_lock(folder), .log_stored = log_stored.signal()}));

  // The runner closes the log when it is done with the task; this writer then takes its time over the rest.
  while (rt::block_on(log.receiver.receive())) {
  }
  // Time enough for a runner that did not wait for the signal to announce the end and be caught by
  // the flag.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Set before the signal fires: the other way round, a rightful announcement could still see
  // false and count as early.
  stored = true;
  log_stored.fire();
  host.wait_for("task-finished", "t");
  EXPECT_FALSE(announced_early);
}

TEST_F(Runner, NeverAnnouncesASuccessWhoseStatusCouldNotBeStored) {
  install_agent("echo working");
  sql("CREATE TABLE failures (left INTEGER)");
  sql("INSERT INTO failures VALUES (1)");
  // RAISE(FAIL) stops the statement but keeps what it has changed so far, so each refusal uses up
  // one of `left`. ABORT would undo the decrement too and refuse for ever.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON active_agents WHEN (SELECT left FROM failures) > 0 "
      "BEGIN UPDATE failures SET left = left - 1; SELECT RAISE(FAIL, 'disk full'); END");
  save_agent("retried", "dev");
  EXPECT_EQ(run("retried"), "success");
  EXPECT_THAT(sql("SELECT status FROM active_agents"), ElementsAre("done"));

  // Two refusals use up both attempts of store_status, where the single one above was made good by
  // the retry. The trigger's error is not a db::DiskFull, whatever its text says, so nothing waits
  // for room and the success becomes an execution error.
  sql("UPDATE failures SET left = 2");
  save_agent("lost", "dev");
  EXPECT_EQ(run("lost"), "execution_error");
  EXPECT_EQ(host.output("lost"),
            "working\r\n\n[VELMORA STATUS ERROR] O estado final da tarefa não pôde ser gravado: "
            "disk full\n");
  // The log is closed before the status is stored, so the message reaches the pane alone.
  EXPECT_EQ(stored_log("lost"), "working\r\n");
}

TEST_F(Runner, ASuccessWhoseStatusWaitsForRoomOnTheDiskIsShownSoAndStoredOnceThereIsRoom) {
  install_agent("echo working");
  save_agent("t", "dev");
  // Every store of a status needs more pages than the database may have: SQLite's own "disk is full".
  sql("CREATE TABLE bulk (bytes BLOB)");
  sql("CREATE TRIGGER grow BEFORE UPDATE OF status ON active_agents BEGIN "
      "INSERT INTO bulk VALUES (randomblob(100000)); END");
  // With the limit at the present size, the 100000 bytes that the trigger inserts find no free
  // page.
  sql("PRAGMA max_page_count = " + sql("PRAGMA page_count").at(0));

  // Still a success: the work is merged, and the status is merely late.
  EXPECT_EQ(run("t"), "success");
  EXPECT_THAT(host.output("t"), testing::EndsWith("\n[VELMORA STATUS ERROR] O estado final da tarefa não pôde ser "
                                                  "gravado: database or disk is full; será gravado quando o disco "
                                                  "tiver espaço.\n"));
  EXPECT_THAT(sql("SELECT status FROM active_agents"), ElementsAre("working"));

  sql("DROP TRIGGER grow");
  // The runner has ended and will not try again, so the loop makes ordinary writes until the
  // waiting status turns up.
  EXPECT_TRUE(test::eventually([&] {
    call("save_chat_message", {{"role", "user"}, {"content", "there is room again"}});
    return sql("SELECT status FROM active_agents") == std::vector<std::string>{"done"};
  }));
  restart();
  EXPECT_THAT(sql("SELECT status FROM active_agents"), ElementsAre("done"));
}

TEST_F(Runner, RunsFourTasksAtOnceAndLetsTheOthersWait) {
  install_agent(R"(echo started; await $NAME.go)");
  // Seeing each one's output proves that these four hold the slots before the next two ask for
  // one.
  for (const char* id : {"a", "b", "c", "d"}) host.wait_for_output(start(id), "started");
  start("killed");
  start("patient");

  // Killed while it waits for a slot, the task skips its attempts and keeps the outcome that
  // run_task begins with.
  call("kill_task", {{"id", "killed"}});
  EXPECT_EQ(outcome_of("killed"), "cancelled");
  EXPECT_EQ(host.output("killed"), "");
  EXPECT_EQ(agent_starts(), 4U);

  sandbox.write("b.go", "");
  // run_task holds its slot until it returns, which is after `task-finished`; so once this task
  // prints, the end of `b` must already be among the events.
  host.wait_for_output("patient", "started");
  EXPECT_EQ(host.events("task-finished", "b").size(), 1U) << "the slot is kept until the end has been announced";
}

TEST_F(Runner, ARestartUnderTheSameIdCancelsOnlyTheEarlierRun) {
  install_agent(kHangWithGrandchild);
  start("t", {{"prompt", "first"}});
  // The first run must have its processes up, or the restart would cancel a task with nothing to
  // stop.
  const ProcessTree first = wait_for_tree("first");

  start("t", {{"prompt", "second"}});

  const ProcessTree second = wait_for_tree("second");
  EXPECT_EQ(outcome_of("t"), "cancelled");
  EXPECT_TRUE(first.ends_soon());
  // The first run's clean-up must neither stop the second nor take its entry away; the kill by id
  // below needs that entry.
  EXPECT_TRUE(test::is_running(second.leader));
  call("kill_task", {{"id", "t"}});
  EXPECT_TRUE(second.ends_soon());
}

TEST_F(Runner, FinishesAndGivesItsSlotBackAfterADefect) {
  install_agent("exit 1");
  // The exception comes out of the attempts, where `contained` turns it into a crash.
  host.on_event = [](const test::Event& event) {
    if (event.name == "task-output") throw std::logic_error("a defect that this test provokes");
  };

  // Five runs against four slots: if each kept its slot, the fifth would wait for ever.
  for (const char* id : {"a", "b", "c", "d", "e"}) EXPECT_EQ(run(id), "crash");
  expect_nothing_left_behind();
}

TEST_F(Runner, FinishesWithoutItsDatabaseAndItsProcessMapButSaysWhatIsLost) {
  install_agent("echo shown");
  test::poison(state<db::DbState>().writer);
  test::poison(state<db::DbState>().reader);
  test::poison(registry().task_pids);

  EXPECT_EQ(run("t"), "execution_error");
  // "shown\r\n" is 5 + 2 = 7 bytes. The log's error comes first because the runner waits for the
  // log writer before it tries the status.
  EXPECT_EQ(host.output("t"),
            "shown\r\n"
            "\n[VELMORA LOG ERROR] 7 bytes da saída não puderam ser gravados no log: " +
                std::string(kPoisonedLock) +
                "\n"
                "\n[VELMORA STATUS ERROR] O estado final da tarefa não pôde ser gravado: " +
                kPoisonedLock + "\n");
}

}  // namespace
}  // namespace velmora::tasks
