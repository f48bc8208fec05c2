#include "tasks/quality_gate.hpp"

#include <future>

#include "runtime/spawn.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class QualityGate : public TaskTestApp {
 protected:
  /// Runs only the gate, for the task "t".
  StepResult gate(const std::string& command, std::chrono::seconds deadline = test::kPatience,
                  std::optional<rt::Signal> deadline_reached = std::nullopt) {
    return gate_with([&](const RunningTask& task) {
      return run_quality_gate(task, command, std::move(deadline_reached), deadline);
    });
  }

  /// The same with the deadline that the runner gives, which `deadline_reached` ends.
  StepResult gate_by_default(const std::string& command, rt::Signal deadline_reached) {
    return gate_with([&](const RunningTask& task) { return run_quality_gate(task, command, deadline_reached); });
  }

  template <class Run>
  StepResult gate_with(Run run) {
    const RunningTask task{.worktree = {.folder = folder},
                           .registry = registry(),
                           .run = registry().begin_task("t"),
                           .output = TaskOutput(host, "t", {})};
    return rt::block_on(run(task));
  }

  void install_hanging_test() { sandbox.install_program("check", concat("NAME=check", kHangWithGrandchild)); }
};

TEST_F(QualityGate, RunsTheCommandWithoutAShellAndWithoutTheTokens) {
  for (const char* name : {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "GH_TOKEN", "GITHUB_TOKEN"}) {
    sandbox.set_env(name, "leaked");
  }
  install_agent("");
  sandbox.install_program("check", R"(echo warning >&2; env | grep leaked; echo "$# $1 in $PWD")");

  EXPECT_EQ(run("t", {{"testCmd", "  check * "}}), "success");
  EXPECT_EQ(stored_log("t"),
            "\n[VELMORA QUALITY GATE] Running test command: check *\n1 * in " + folder + "\nwarning\n");

  EXPECT_EQ(run("blank", {{"testCmd", " "}}), "success");
  EXPECT_EQ(host.output("blank"), "");
}

TEST_F(QualityGate, SendsTheAgentBackUntilTheTestPasses) {
  install_agent(R"(if [ $ATTEMPT = 3 ]; then touch fixed; fi)");
  sandbox.install_program("check", R"([ -e fixed ] || { echo 'expected 1, got 2'; exit 1; })");

  EXPECT_EQ(run("t", {{"testCmd", " check "}}), "success");
  EXPECT_EQ(agent_starts(), 3U);
  EXPECT_THAT(prompt_of(2), HasSubstr("---\nexpected 1, got 2\n---"));
  EXPECT_THAT(prompt_of(3), HasSubstr("' check '"));
}

TEST_F(QualityGate, FailsTheTaskForACommandThatIsRefused) {
  install_agent("");

  EXPECT_EQ(run("t", {{"testCmd", "touch ran && true"}}), "quality_gate");
  EXPECT_EQ(agent_starts(), 4U);
  EXPECT_THAT(prompt_of(2), HasSubstr("---\n\n[VELMORA QUALITY GATE] Comando recusado por segurança: "));
  EXPECT_FALSE(sandbox.exists("project/ran"));
}

TEST_F(QualityGate, FailsForACommandThatCannotStartOrIsKilled) {
  const StepResult missing = gate("no-such-test");
  EXPECT_EQ(missing.outcome, Outcome::kQualityGate);
  EXPECT_THAT(missing.error_lines, ElementsAre("Failed to run test command: No such file or directory (os error 2)"));

  sandbox.install_program("check", "kill -KILL $$");
  const StepResult killed = gate("check");
  EXPECT_EQ(killed.outcome, Outcome::kQualityGate);
  EXPECT_THAT(killed.error_lines, ElementsAre());
}

TEST_F(QualityGate, ShowsAllOfALongOutputButPassesOnOnlyItsEnds) {
  sandbox.install_program("check", R"(seq -f $'%g \r\n' $1; exit 1)");
  const std::string marker = "... [linhas intermediárias omitidas] ...";

  EXPECT_THAT(gate("check 40").error_lines,
              testing::AllOf(testing::SizeIs(40), testing::Not(testing::Contains(marker))));
  for (const int printed : {41, 50000}) {
    const auto lines = gate("check " + std::to_string(printed)).error_lines;
    ASSERT_EQ(lines.size(), 41U);
    EXPECT_THAT((std::vector{lines[0], lines[14], lines[15], lines[16], lines[40]}),
                ElementsAre("1", "15", marker, std::to_string(printed - 24), std::to_string(printed)));
  }
  EXPECT_TRUE(contains(host.output("t"), "\n25000 \r\n"));
}

TEST_F(QualityGate, KillsTheTestsTreeAtTheDeadline) {
  install_hanging_test();
  rt::Trigger deadline;
  auto result =
      std::async(std::launch::async, [&] { return gate("check", std::chrono::seconds(1), deadline.signal()); });
  // However busy the machine, the deadline comes only once the whole tree is up.
  const ProcessTree tree = wait_for_tree("check");
  deadline.fire();

  const StepResult ended = result.get();
  EXPECT_EQ(ended.outcome, Outcome::kQualityGate);
  EXPECT_THAT(ended.error_lines, ElementsAre("[TIMEOUT: Test suite exceeded 1 seconds deadline.]"));
  EXPECT_THAT(host.output("t"), testing::EndsWith(ended.error_lines.at(0)));
  EXPECT_TRUE(tree.ends_soon());
}

TEST_F(QualityGate, GivesTheTestsThreeMinutes) {
  install_hanging_test();
  rt::Trigger deadline;
  auto result = std::async(std::launch::async, [&] { return gate_by_default("check", deadline.signal()); });
  const ProcessTree tree = wait_for_tree("check");
  deadline.fire();

  EXPECT_THAT(result.get().error_lines, ElementsAre("[TIMEOUT: Test suite exceeded 180 seconds deadline.]"));
  EXPECT_TRUE(tree.ends_soon());
}

TEST_F(QualityGate, TheDeadlineCountsFromTheStartOfTheTest) {
  sandbox.install_program("check", "sleep 600");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THAT(gate("check", std::chrono::seconds(1)).error_lines,
              ElementsAre("[TIMEOUT: Test suite exceeded 1 seconds deadline.]"));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST_F(QualityGate, IsCancelledWithTheTestsTreeByKillingTheTask) {
  install_agent("");
  install_hanging_test();
  start("t", {{"testCmd", "check"}});
  const ProcessTree tree = wait_for_tree("check");

  call("kill_task", {{"id", "t"}});

  EXPECT_EQ(outcome_of("t"), "cancelled");
  EXPECT_TRUE(tree.ends_soon());
  EXPECT_EQ(agent_starts(), 1U);
  EXPECT_THAT(host.output("t"), testing::Not(HasSubstr("TIMEOUT")));
}

}  // namespace
}  // namespace velmora::tasks
