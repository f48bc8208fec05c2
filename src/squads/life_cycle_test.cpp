/*
 * Plays two whole runs through the commands, in the order a caller would use them: init, run
 * records, members' commits, then delivery or rollback. The first run is completed, restored,
 * reported and pushed; the second is interrupted by a restart and rolled back. Both share one
 * repository and one database, so the later checks also cover what the first run left behind.
 */
#include "squads/squad_test_app.hpp"
#include "support/code_host.hpp"

namespace velmora::squads {
namespace {

using testing::HasSubstr;

/// Plays the user interface's pipeline and history view.
class SquadLifeCycle : public SquadTestApp {
 protected:
  json::value call_in_project(std::string command, json::object args = {}) {
    args["folder"] = repo.path();
    return call(std::move(command), std::move(args));
  }

  /// Leaves what a member's task would: a commit on the checked-out squad branch, a log and a record.
  void run_member(const std::string& run, const std::string& role, const std::string& file) {
    // Init leaves the user's branch checked out, so the commit would land there without this step.
    repo.git({"checkout", run});
    repo.commit(file, "by " + role + "\n", role + "'s work");
    store_log(run + ":" + role, role + " wrote " + file + "\n");
    record_agent(role, run, role, 0.25, 100);
  }

  test::GitRepo repo{sandbox};
  // Declared after the repository, which its constructor takes.
  test::CodeHost origin{sandbox, repo};
};

TEST_F(SquadLifeCycle, OneRunIsDeliveredAndPrunedAndAnotherRolledBack) {
  // The same two entries must come back after both runs. The dispatch file is not among them.
  const json::array users_changes{" M README.md", "?? notes.txt"};
  repo.write("README.md", "the user's edit\n");
  repo.write("notes.txt", "the user's notes\n");
  repo.write(".velmora/squad_dispatch.json", "pending");

  const std::string good(call_in_project("init_squad_branch", {{"runId", "good"}}).as_string());
  create_run(good, "Web", repo.path());
  EXPECT_EQ(call_in_project("get_git_status"), json::array());
  EXPECT_EQ(call("get_active_squad_run").at("branch_name"), "squad-run-good");

  repo.write(".velmora/squad_dispatch.json", "done");
  run_member(good, "Dev", "app.js");
  run_member(good, "QA", "app.test.js");
  // The range holds the branch's last commit alone, which is QA's.
  EXPECT_THAT(to_json_text(call_in_project("get_git_diff", {{"rev", good + "~1.." + good}})), HasSubstr("+by QA"));
  update_run(good, "completed", 0.5, 200);
  EXPECT_EQ(call_in_project("restore_squad_stash", {{"runId", "good"}}), true);
  EXPECT_EQ(call_in_project("get_git_status"), users_changes);

  EXPECT_THAT(call_text("export_squad_report", {{"id", good}}),
              AllOf(HasSubstr("| Dev | 100 | $0.2500 | completed |\n"),
                    HasSubstr("```text\nDev wrote app.js\nQA wrote app.test.js\n```\n")));
  EXPECT_EQ(call_in_project("create_github_pr", {{"branch", good}, {"title", "Entrega"}, {"body", ""}}),
            test::CodeHost::kPullRequestAddress);
  EXPECT_EQ(origin.last_commit(good), "QA's work");

  // The second run is cut short by a restart, with the user's changes still stashed.
  call_in_project("git_checkout_time", {{"commitHash", "main"}});
  const std::string bad(call_in_project("init_squad_branch", {{"runId", "bad"}}).as_string());
  create_run(bad, "Web", repo.path());
  run_member(bad, "Intern", "README.md");
  // Only the first run counts: it is completed, and its pushed branch is held by a remote-tracking
  // one. The second is not completed, so its branch stays.
  EXPECT_EQ(call_in_project("prune_completed_squad_branches"), 1);
  restart();
  wait_until_idle();
  EXPECT_EQ(call("get_active_squad_run").at("status"), "interrupted");

  call_in_project("rollback_squad_run", {{"branchName", bad}});
  // An interrupted run still counts as active; this status ends that.
  update_run(bad, "rolled_back", 0.25, 100);

  EXPECT_EQ(repo.git({"branch"}), "* main");
  EXPECT_EQ(call_in_project("get_git_status"), users_changes);
  EXPECT_EQ(repo.read("README.md"), "the user's edit\n");
  EXPECT_EQ(call("get_active_squad_run"), nullptr);
  // The rolled back run's cost is included: 0.5 + 0.25.
  EXPECT_EQ(call("get_squad_metrics_summary").at("total_cost"), 0.75);
}

}  // namespace
}  // namespace velmora::squads
