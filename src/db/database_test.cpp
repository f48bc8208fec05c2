/*
 * Runs open_database() on real files and checks what it makes of a new file, an older one, a later
 * one and one left by an earlier run. Tests of the last three kinds prepare the file before
 * open(), or close the state and open again, so the order of these calls matters. The last two
 * tests concern work on background threads, and poll up to a limit for its result.
 */
#include "db/database.hpp"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "support/sandbox.hpp"
#include "support/sql_rows.hpp"

namespace velmora::db {
namespace {

using testing::ElementsAre;

class Database : public test::Sandbox, public testing::Test {
 protected:
  // The new database opens before the assignment destroys the old state, so a test that opens
  // twice calls state.reset() in between.
  void open() { state = open_database(path("data")); }

  /// Prepares the file as another release, or an earlier run, would have left it.
  void leave_file(const char* sql) { Connection(make_directory("data") + "/velmora.db").execute_batch(sql); }

  // Goes through the writer because tests also insert with it, which the query-only reader would
  // refuse.
  std::vector<std::string> rows(std::string_view sql) {
    return state->writer.with([&](Connection& writer) { return test::sql_rows(writer, sql); });
  }

  // As a member it is destroyed before the Sandbox base, so the connections close first.
  std::unique_ptr<DbState> state;
};

TEST_F(Database, ANewFileIsCompleteIncrementalAndPrivate) {
  open();
  EXPECT_THAT(rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT GLOB 'file_index_*' "
                   "AND name NOT GLOB 'sqlite_*'"),
              ElementsAre("active_agents", "task_logs", "chat_messages", "file_index", "squad_runs", "squad_agent_runs",
                          "app_settings", "task_folders"));
  EXPECT_THAT(rows("SELECT count(*) FROM sqlite_master WHERE name GLOB 'idx_*'"), ElementsAre("10"));
  // Schema version 2, then SQLite's number 2 for incremental auto-vacuum.
  EXPECT_THAT(rows("SELECT * FROM pragma_user_version, pragma_auto_vacuum, pragma_journal_mode, pragma_foreign_keys"),
              ElementsAre("2|2|wal|1"));

  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(path("data")).permissions(), perms::owner_all);
  // SQLite removes the -wal and -shm files when the last connection closes, so the state must
  // still be open here.
  for (const char* file : {"data/velmora.db", "data/velmora.db-wal", "data/velmora.db-shm"}) {
    EXPECT_EQ(std::filesystem::status(path(file)).permissions(), perms::owner_read | perms::owner_write) << file;
  }
}

TEST_F(Database, ANewFileIsNotRebuilt) {
  // A VACUUM counts as one more change of the schema.
  open();
  const int untouched = std::stoi(rows("PRAGMA schema_version").front());
  state.reset();
  std::filesystem::remove_all(path("data"));
  // The switch to write-ahead logging writes the header while auto-vacuum is still off. Opening
  // this file therefore takes a VACUUM to make it incremental, and that is the one change by which
  // it differs from the untouched file.
  leave_file("PRAGMA journal_mode = WAL");
  open();
  EXPECT_EQ(std::stoi(rows("PRAGMA schema_version").front()), untouched + 1);
}

TEST_F(Database, AFileOfTheFirstReleaseIsMigratedWithItsRows) {
  leave_file(R"(
    CREATE TABLE active_agents (id TEXT PRIMARY KEY, role TEXT NOT NULL, folder TEXT NOT NULL);
    CREATE TABLE task_logs (id TEXT, log_chunk TEXT);
    INSERT INTO active_agents VALUES ('a', 'dev', '/p');
    INSERT INTO task_logs VALUES ('a', 'old output');)");
  open();
  // The old table has three columns; the migration adds the fourth and fills it with 'working'.
  EXPECT_THAT(rows("SELECT * FROM active_agents"), ElementsAre("a|dev|/p|working"));
  // The old rows carry no time, so they are dated at the migration. A NULL would fail this
  // comparison and leave the result empty.
  EXPECT_THAT(rows("SELECT log_chunk FROM task_logs WHERE created_at > datetime('now', '-1 hour')"),
              ElementsAre("old output"));
  EXPECT_THAT(rows("SELECT * FROM pragma_user_version, pragma_auto_vacuum"), ElementsAre("2|2"));
}

TEST_F(Database, AFailedMigrationRollsBackOnlyItself) {
  leave_file(R"(
    CREATE TABLE task_logs (id TEXT, log_chunk TEXT);
    INSERT INTO task_logs VALUES ('a', 'x');
    CREATE TRIGGER refuse BEFORE UPDATE ON task_logs BEGIN SELECT RAISE(ABORT, 'no updates'); END;)");
  EXPECT_EQ(test::error_of([&] { open(); }), "no updates");

  // open() threw before it could set state, so the file is read through a connection of its own.
  Connection left(path("data/velmora.db"));
  // The first step stays committed as version 1, while the failed one leaves neither its version
  // nor a created_at column behind.
  EXPECT_THAT(test::sql_rows(left, "SELECT * FROM pragma_user_version, task_logs"), ElementsAre("1|a|x"));
}

TEST_F(Database, AFileOfALaterReleaseKeepsItsVersion) {
  leave_file("PRAGMA user_version = 5");
  open();
  EXPECT_THAT(rows("PRAGMA user_version"), ElementsAre("5"));
}

TEST_F(Database, OpeningInterruptsRunningSquadsAndDropsExpiredOnes) {
  open();
  // The ages of 29 and 31 days lie on either side of the default retention.
  rows(R"(INSERT INTO squad_runs (id, briefing, squad_name, branch_name, folder, status, created_at) VALUES
    ('running', '', '', '', '/p', 'running', datetime('now')),
    ('completed', '', '', '', '/q', 'completed', datetime('now', '-29 days')),
    ('expired', '', '', '', '/old', 'completed', datetime('now', '-31 days')))");
  rows(
      "INSERT INTO active_agents (id, role, folder) VALUES ('a', 'dev', '/p'), ('b', 'dev', '/r'), ('c', 'dev', "
      "x'00')");
  // Opening again stands for the next start of the program, which finds the 'running' row left
  // over.
  state.reset();
  open();

  EXPECT_THAT(rows("SELECT id, status FROM squad_runs ORDER BY id"),
              ElementsAre("completed|completed", "running|interrupted"));
  // '/p' comes once although a run and an agent name it, '/old' went with its expired run, and the
  // blob folder is passed over instead of failing the list.
  EXPECT_THAT(state->reader.with(list_work_folders), ElementsAre("/p", "/q", "/r"));
}

TEST_F(Database, TheReaderSeesCommittedSettingsAndCannotWrite) {
  open();
  state->writer.with([&](Connection& writer) {
    write_setting(writer, "key", "first");
    write_setting(writer, "key", "");
    // Still open while the reader looks, so the reader must see the empty value committed before
    // it. The check after the block shows that the write was rolled back.
    const Transaction never_committed(writer);
    write_setting(writer, "key", "uncommitted");
    state->reader.with([](Connection& reader) {
      // A stored empty value is not the same as an absent key, which reads as nothing.
      EXPECT_EQ(read_setting(reader, "key"), "");
      EXPECT_EQ(read_setting(reader, "absent"), std::nullopt);
      EXPECT_EQ(test::error_of([&] { write_setting(reader, "key", "x"); }), "attempt to write a readonly database");
    });
  });
  EXPECT_THAT(rows("SELECT * FROM app_settings"), ElementsAre("key|"));
}

TEST_F(Database, AWriteForLaterWaitsForTheWriterWithoutHoldingUpItsCaller) {
  open();
  const auto set = [&](const char* value) {
    write_soon(*state, [value](Connection& writer) { write_setting(writer, "effort", value); });
  };
  set("low");
  // The writer was free, so the write ran before write_soon() returned and no polling is needed.
  EXPECT_THAT(rows("SELECT value FROM app_settings WHERE key = 'effort'"), ElementsAre("low"));

  std::promise<void> holding;
  std::promise<void> released;
  std::thread holder([&] {
    state->writer.with([&](Connection&) {
      holding.set_value();
      released.get_future().wait();
    });
  });
  // Without this wait the calls below could find the writer free and write at once, which would
  // test nothing.
  holding.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  // The first value finds the writer taken, goes into the queue and starts the draining thread.
  // The other two find draining set and only join the queue.
  for (const char* value : {"medium", "high", "max"}) set(value);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
  released.set_value();
  holder.join();
  // In the order asked for, whatever the writer did meanwhile.
  const auto effort = [&] { return rows("SELECT value FROM app_settings WHERE key = 'effort'"); };
  // Waits two seconds or a little more, 200 times 10 ms. The values may be written in more than
  // one batch, so a read in between can still answer "medium".
  for (int tries = 0; tries < 200 && effort() != std::vector<std::string>{"max"}; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THAT(effort(), ElementsAre("max"));
}

TEST_F(Database, TheLogIsCopiedBackInTheBackgroundAndStaysBounded) {
  open();
  const auto size_of = [&](const char* file) { return std::filesystem::file_size(path(file)); };
  const auto write_rows = [&](int count) {
    const std::string chunk(12 * 1024, 'x');
    for (int row = 0; row < count; ++row) {
      state->writer.with([&](Connection& writer) {
        writer.execute("INSERT INTO task_logs (id, log_chunk, created_at) VALUES ('t', ?1, CURRENT_TIMESTAMP)", chunk);
      });
    }
  };

  // Some 2,400 pages of log: more than a copy waits for, fewer than make the writer copy them itself.
  write_rows(300);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // New rows land in the -wal file, and the main file grows only when they are copied back. 300
  // rows of 12 KiB are about 3.7 MB, so 3.5 MB means that nearly all have arrived.
  while (size_of("data/velmora.db") < 3'500'000U && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(size_of("data/velmora.db"), 3'500'000U) << "nothing copied the log back";

  // 40 MB without a pause, the pace of a fast agent: the copies in the background never reach the end of the log.
  write_rows(3200);
  // Unbounded, the log would hold every page written, some 140 MB.
  EXPECT_LT(size_of("data/velmora.db-wal"), 30'000'000U) << "the writer copies the rest itself once the log is long";
  // The 300 and the 3200 rows are all there, so no copy lost any.
  EXPECT_THAT(rows("SELECT count(*) FROM task_logs"), ElementsAre("3500"));
}

}  // namespace
}  // namespace velmora::db
