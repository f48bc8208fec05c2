/*
 * Runs the prune and purge commands against a database filled with rows on both sides of a 10-day
 * cutoff. Each test starts from the constructor's rows and checks the returned count as well as
 * what is left in the tables. Triggers that refuse deletes show which failures roll the work back
 * and which are passed over.
 */
#include "db/retention.hpp"

#include <gmock/gmock.h>

#include "support/test_app.hpp"

namespace velmora::db {
namespace {

using testing::ElementsAre;

class Retention : public test::TestApp, public testing::Test {
 protected:
  Retention() {
    sql(R"(INSERT INTO squad_runs (id, briefing, squad_name, branch_name, folder, created_at) VALUES
      ('forgotten', '', '', '', '/forgotten', datetime('now', '-20 days')),
      ('busy-old', '', '', '', '/busy', datetime('now', '-20 days')),
      ('busy-new', '', '', '', '/busy', datetime('now', '-5 days')),
      ('saved', '', '', '', '/saved', datetime('now', '-20 days')))");
    // 'cascades' is new itself but hangs on an old run, so only the foreign key can remove it;
    // 'old' hangs on a run that stays and must go by its own date.
    sql(R"(INSERT INTO squad_agent_runs (id, squad_run_id, role, created_at) VALUES
      ('cascades', 'forgotten', '', datetime('now')),
      ('old', 'busy-new', '', datetime('now', '-20 days')),
      ('new', 'busy-new', '', datetime('now')))");
    sql("INSERT INTO active_agents (id, role, folder) VALUES ('a', '', '/saved')");
    sql("INSERT INTO chat_messages (role, content, timestamp) VALUES ('', 'old', datetime('now', '-20 days'))");
    sql("INSERT INTO task_logs VALUES ('old', '', datetime('now', '-20 days')), ('undated', '', NULL)");
    sql("INSERT INTO file_index (path) VALUES ('/forgotten/a'), ('/busy/a'), ('/saved/a')");
  }

  // ABORT undoes the refused statement but leaves the transaction open, so earlier deletes can
  // still be committed. The trigger fires per row, so the table needs a row to delete.
  void refuse_deletes_from(const std::string& table) {
    sql("CREATE TRIGGER refuse_" + table + " BEFORE DELETE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
};

TEST_F(Retention, DeletesOldHistoryAndTheIndexOfFoldersThatOnlyItMentions) {
  EXPECT_EQ(call("prune_old_logs"), 0);
  // The 20-day-old rows would go if 10 were used, so 0 shows that `days` wins.
  EXPECT_EQ(call("prune_old_logs", {{"days", 25}, {"daysToKeep", 10}}), 0);
  // Three squad runs, one agent run, one chat message, one task log and one indexed file make 7.
  EXPECT_EQ(call("prune_old_logs", {{"days", nullptr}, {"daysToKeep", 10}}), 7) << "cascaded rows do not count";

  EXPECT_THAT(sql("SELECT id FROM squad_runs"), ElementsAre("busy-new"));
  EXPECT_THAT(sql("SELECT id FROM squad_agent_runs"), ElementsAre("new"));
  EXPECT_THAT(sql("SELECT id FROM task_logs"), ElementsAre("undated"));
  // '/busy' has a run 5 days old and '/saved' an active agent, so their files stay indexed.
  EXPECT_THAT(sql("SELECT path FROM file_index"), ElementsAre("/busy/a", "/saved/a"));
}

TEST_F(Retention, OnlyAFailureToDeleteTaskLogsIsPassedOver) {
  refuse_deletes_from("chat_messages");
  EXPECT_EQ(refusal("prune_old_logs", {{"days", 10}}), "refused");
  EXPECT_EQ(refusal("purge_all_data"), "refused");
  // Both commands had deleted squad runs before chat_messages refused; all 4 are back after the
  // rollback.
  EXPECT_THAT(sql("SELECT count(*) FROM squad_runs"), ElementsAre("4"));

  sql("DROP TRIGGER refuse_chat_messages");
  refuse_deletes_from("task_logs");
  // The 7 of the full prune less the one task log that could not be deleted.
  EXPECT_EQ(call("prune_old_logs", {{"days", 10}}), 6);
}

TEST_F(Retention, ThePurgeKeepsOnlyTheSettings) {
  call("set_effort", {{"effort", "low"}});
  EXPECT_EQ(call("purge_all_data"), nullptr);
  for (const std::string table :
       {"active_agents", "task_logs", "squad_runs", "squad_agent_runs", "chat_messages", "file_index"}) {
    EXPECT_THAT(sql("SELECT * FROM " + table), ElementsAre()) << table;
  }
  EXPECT_THAT(sql("SELECT * FROM app_settings"), ElementsAre("effort|low"));
}

TEST_F(Retention, ASubtreeEndsAtASeparatorAndItsNameHoldsNoWildcards) {
  sql("DELETE FROM file_index");
  // The first three are the folder itself and a child after each separator. The others would match
  // if the name were taken as a bare prefix, or its `_` or `%` as a wildcard.
  sql(R"(INSERT INTO file_index (path) VALUES
    ('/p/a_%'), ('/p/a_%/x'), ('/p/a_%\y'), ('/p/a_%2/x'), ('/p/ab%/x'), ('/p/a_z/x'))");
  EXPECT_EQ(
      state<DbState>().writer.with([](Connection& writer) { return delete_file_index_subtree(writer, "/p/a_%//"); }),
      3U);
  EXPECT_THAT(sql("SELECT path FROM file_index"), ElementsAre("/p/a_%2/x", "/p/ab%/x", "/p/a_z/x"));
}

}  // namespace
}  // namespace velmora::db
