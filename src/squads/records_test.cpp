/*
 * Exercises the history of squad runs through the application's commands, with direct SQL where a
 * test needs dates, row counts or broken values that the commands do not produce. Results are
 * compared as JSON where field names, order and number formats matter.
 */
#include "squads/squad_test_app.hpp"

namespace velmora::squads {
namespace {

using testing::ElementsAre;
using testing::SizeIs;
using testing::StartsWith;

class SquadRecords : public SquadTestApp {
 protected:
  std::vector<std::string> listed_ids(json::object page = {}) {
    const json::value runs = call("list_squad_runs", std::move(page));
    std::vector<std::string> ids;
    for (const json::value& run : runs.as_array()) ids.emplace_back(run.at("id").as_string());
    return ids;
  }
};

TEST_F(SquadRecords, CreatingARunAgainKeepsItsTotalsDateAndMembers) {
  create_run("run");
  record_agent("task", "run", "QA");
  // The token count does not fit in 32 bits, so a narrowing anywhere on the way would show in the
  // listing.
  update_run("run", "failed", 1.5, 5'000'000'000);
  update_run("unknown", "completed");
  sql("UPDATE squad_runs SET created_at = '2030-01-02 03:04:05'");

  // The quote, the outer spaces and the tilde must come back exactly as given: nothing is trimmed,
  // escaped or expanded.
  call("create_squad_run",
       {{"id", "run"}, {"briefing", " it's new "}, {"squadName", "Other"}, {"branchName", "b"}, {"folder", "~/p"}});

  EXPECT_EQ(to_json_text(call("list_squad_runs")),
            R"([{"id":"run","briefing":" it's new ","squad_name":"Other","branch_name":"b","folder":"~/p",)"
            R"("total_cost":1.5,"total_tokens":5000000000,"status":"running","created_at":"2030-01-02 03:04:05"}])");
  EXPECT_THAT(call("list_squad_agent_runs", {{"squadRunId", "run"}}).as_array(), SizeIs(1));
}

TEST_F(SquadRecords, RunsAreListedNewestFirstInBoundedPages) {
  // Rows are inserted in the order of their ids. All share one date except run 7, which is newer,
  // so both the date order and the rowid tie-break are visible.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1005) "
      "INSERT INTO squad_runs (id, briefing, squad_name, branch_name, folder, created_at) "
      "SELECT i, '', '', '', '', iif(i = 7, '2030-01-02', '2030-01-01') FROM n");

  EXPECT_THAT(listed_ids({{"limit", 3}, {"offset", -3}}), ElementsAre("7", "1005", "1004"));
  // The order is 7, then 1005 down to 1 without 7. Skipping 1003 of the 1005 runs leaves the last
  // two.
  EXPECT_THAT(listed_ids({{"offset", 1003}}), ElementsAre("2", "1"));
  EXPECT_THAT(listed_ids(), SizeIs(100));
  for (const auto& [limit, size] : {std::pair(0, 1), {-5, 1}, {5000, 1000}}) {
    EXPECT_THAT(listed_ids({{"limit", limit}}), SizeIs(size)) << limit;
  }
}

TEST_F(SquadRecords, AnUnreadableRunFailsTheListing) {
  create_run("run");
  // SQLite stores text even in an integer column when it cannot convert it. The listing must then
  // fail as a whole, not drop the run or show 0.
  sql("UPDATE squad_runs SET total_tokens = 'many'");
  EXPECT_THAT(refusal("list_squad_runs"), StartsWith("Invalid column type"));
}

TEST_F(SquadRecords, TheActiveRunIsTheNewestRunningOrInterruptedOne) {
  create_run("older");
  // Dated an hour back, so that the two runs cannot tie on the same second.
  sql("UPDATE squad_runs SET created_at = datetime('now', '-1 hour')");
  // The restart turns the run that was still running into an interrupted one.
  restart();
  create_run("newer");
  EXPECT_EQ(call("get_active_squad_run").at("id"), "newer");

  update_run("newer", "completed");
  EXPECT_EQ(call("get_active_squad_run").at("status"), "interrupted");

  update_run("older", "failed");
  EXPECT_EQ(call("get_active_squad_run"), nullptr);
}

TEST_F(SquadRecords, RecordingAMemberAgainOverwritesItInPlace) {
  create_run("run");
  create_run("other");
  // The ids run against the order of recording, and the dates are cleared below, so only the rowid
  // can give the expected order.
  record_agent("z", "run", "Dev", 1, 10);
  record_agent("a", "run", "QA", 2, 20);
  record_agent("m", "other", "QA");
  sql("UPDATE squad_agent_runs SET created_at = NULL");
  record_agent("z", "run", "Lead", 0.25, 30, "failed");

  EXPECT_EQ(to_json_text(call("list_squad_agent_runs", {{"squadRunId", "run"}})),
            R"([{"id":"z","squad_run_id":"run","role":"Lead","cost":0.25,"tokens":30,"status":"failed",)"
            R"("created_at":""},{"id":"a","squad_run_id":"run","role":"QA","cost":2.0,"tokens":20,)"
            R"("status":"completed","created_at":""}])");
}

TEST_F(SquadRecords, AMemberNeedsItsRun) {
  EXPECT_EQ(test::error_of([&] { record_agent("task", "unknown", "QA"); }), "FOREIGN KEY constraint failed");
  EXPECT_EQ(call("list_squad_agent_runs", {{"squadRunId", "unknown"}}), json::array());
}

}  // namespace
}  // namespace velmora::squads
