/*
 * Drives the saved-agent commands through the test application and checks the rows they leave in
 * active_agents and task_logs. The tests set up a state with commands and plain SQL, then act on
 * it and read the result back. The restarts matter because start-up is what turns a working agent
 * into an interrupted one.
 */
#include <gmock/gmock.h>

#include "support/test_app.hpp"

namespace velmora::agents {
namespace {

using testing::ElementsAre;

class SavedAgents : public test::TestApp, public testing::Test {
 protected:
  void save(const char* id, const char* role = "dev") {
    call("save_agent", {{"id", id}, {"role", role}, {"folder", "/p"}});
  }
  std::string saved() { return to_json_text(call("get_saved_agents")); }
};

TEST_F(SavedAgents, ARestartInterruptsTheWorkingOnesAndSavingAgainRevivesThem) {
  EXPECT_EQ(saved(), "[]");
  save("x");
  save("y");
  sql("UPDATE active_agents SET status = 'done' WHERE id = 'y'");
  restart();
  EXPECT_THAT(sql("SELECT id, status FROM active_agents"), ElementsAre("x|interrupted", "y|done"));

  save("x", "qa");
  EXPECT_EQ(saved(), R"([{"id":"x","role":"qa","folder":"/p","status":"working"},)"
                     R"({"id":"y","role":"dev","folder":"/p","status":"done"}])");
}

TEST_F(SavedAgents, SavingAnAgentWhoseTaskHasEndedKeepsHowItEnded) {
  for (const char* id : {"done", "failed", "interrupted"}) save(id);
  sql("UPDATE active_agents SET status = id");

  for (const char* id : {"done", "failed", "interrupted"}) save(id, "qa");
  // A row that the second save had set back to working would come out of the restart as
  // interrupted. So "done" and "failed" show that they were kept, while the third row reads the
  // same either way.
  restart();
  EXPECT_THAT(sql("SELECT id, role, status FROM active_agents ORDER BY id"),
              ElementsAre("done|qa|done", "failed|qa|failed", "interrupted|qa|interrupted"));
}

TEST_F(SavedAgents, TakeTheirLogsWithThemInBothIdForms) {
  save("x");
  save("y");
  // "s:x" is a log of x under one prefix; "s:t:x" has two and counts for no saved agent, so it
  // outlives both deletions.
  sql("INSERT INTO task_logs (id) VALUES ('x'), ('s:x'), ('s:t:x'), ('y'), ('s:y'), ('never-saved')");

  call("remove_agent", {{"id", "x"}});
  EXPECT_THAT(sql("SELECT id FROM task_logs ORDER BY rowid"), ElementsAre("s:t:x", "y", "s:y", "never-saved"));
  call("clear_all_agents");
  EXPECT_THAT(sql("SELECT id FROM task_logs ORDER BY rowid"), ElementsAre("s:t:x", "never-saved"));
  EXPECT_EQ(saved(), "[]");
}

TEST_F(SavedAgents, ClearingThemAllKeepsTheLogsOfRecordedSquadRuns) {
  save("x");
  save("y");
  call("create_squad_run",
       {{"id", "squad-run-a"}, {"briefing", "b"}, {"squadName", "s"}, {"branchName", "squad-run-a"}, {"folder", "/p"}});
  // No run "squad-run-b" is recorded, so its log goes with agent x, though "squad-run-a:x" for the
  // same agent stays.
  sql("INSERT INTO task_logs (id, log_chunk) VALUES ('squad-run-a:x', 'feito'), ('squad-run-b:x', ''), ('y', ''), "
      "('squad-run-a:never-saved', '')");

  call("clear_all_agents");
  EXPECT_THAT(sql("SELECT id FROM task_logs ORDER BY rowid"), ElementsAre("squad-run-a:x", "squad-run-a:never-saved"));
  EXPECT_EQ(saved(), "[]");
  EXPECT_THAT(to_json_text(call("export_squad_report", {{"id", "squad-run-a"}})), testing::HasSubstr("feito"));
}

TEST_F(SavedAgents, AFailedRemovalLeavesTheAgent) {
  save("x");
  // Without the table the log deletion fails, and the agent's row must survive that failure.
  sql("DROP TABLE task_logs");
  EXPECT_EQ(refusal("remove_agent", {{"id", "x"}}), "no such table: task_logs");
  EXPECT_THAT(sql("SELECT id FROM active_agents"), ElementsAre("x"));
}

}  // namespace
}  // namespace velmora::agents
