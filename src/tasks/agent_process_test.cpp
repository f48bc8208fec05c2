/*
 * Runs small shell scripts in place of the agent and checks what reaches them and what their end
 * makes of the task. The tests go through a whole task run, so the retries of run_attempts show up
 * in the number of starts. Output is compared either as the host received it or as it was stored
 * in the log.
 */
#include "tasks/agent_process.hpp"

#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::HasSubstr;
using testing::Not;

using AgentProcess = TaskTestApp;

TEST_F(AgentProcess, StartsInTheFolderWithFilteredOptionsAndTheTaskEnvironment) {
  // LANG is taken away to show that the agent gets a default, and the npm setting is added to show
  // that it is not passed on.
  sandbox.set_env("LANG", std::nullopt);
  sandbox.set_env("npm_config_allow_scripts", "all");
  install_agent(R"sh(echo "options ${*:9} in $PWD"; echo "input $(readlink /proc/$$/fd/0)"; env)sh");

  // The options arrive cleaned: the blanks around the effort and the brackets in the model's name
  // are gone.
  ASSERT_EQ(run("t", {{"effort", " high "}, {"model", "claude-sonnet[1m]"}}), "success");
  const std::string output = host.output("t");
  EXPECT_THAT(output, HasSubstr("options --effort high --model claude-sonnet1m in " + folder + "\r\n"));
  for (const char* line : {"input /dev/null", "TERM=xterm-256color", "FORCE_COLOR=3", "LANG=en_US.UTF-8", "CI=true",
                           "DEBIAN_FRONTEND=noninteractive", "NONINTERACTIVE=1", "npm_config_yes=true",
                           "CLAUDE_CODE_DISABLE_UNKNOWN_MODEL_WINDOW_ENFORCEMENT=1"}) {
    // The line feed before and the carriage return after make this match a whole line, not a part
    // of a longer one.
    EXPECT_THAT(output, HasSubstr(concat("\n", line, "\r")));
  }
  EXPECT_THAT(output, Not(HasSubstr("npm_config_allow_scripts")));
  // The CLI's bare mode, which reads no subscription's login, no CLAUDE.md and no MCP servers of the project.
  EXPECT_THAT(output, Not(HasSubstr("CLAUDE_CODE_SIMPLE")));
}

TEST_F(AgentProcess, GivesAPromptThatNoArgumentCanHoldOnItsInput) {
  install_agent(R"(echo "after -p: $2")");
  // Linux takes at most 128 KiB in a single argument, and this prompt has over 200 KiB. It must
  // therefore come on the input, and the word after -p is already the next option.
  const std::string prompt = std::string(200 * 1024, 'x') + " end of the prompt";

  ASSERT_EQ(run("t", {{"prompt", prompt}}), "success");
  EXPECT_THAT(prompt_of(1), testing::StartsWith(prompt + " [INSTRUCAO_SISTEMA: "));
  EXPECT_EQ(host.output("t"), "after -p: --output-format\r\n");
}

// Covers plain codes, codes of 128 plus a signal's number, and deaths by the signal itself. Code
// 128 alone stands for no signal, and 132 for one that has no class of its own.
TEST_F(AgentProcess, ItsEndDecidesTheOutcome) {
  const struct {
    const char *end, *outcome, *crash = "";
  } cases[] = {
      {"exit 0", "success"},
      {"exit 1", "execution_error"},
      {"exit 9", "execution_error"},
      {"exit 128", "execution_error"},
      {"exit 132", "execution_error"},
      {"kill -ABRT $$", "execution_error"},
      {"exit 129", "cancelled"},
      {"exit 130", "cancelled"},
      {"exit 131", "cancelled"},
      {"exit 143", "cancelled"},
      {"kill -TERM $$", "cancelled"},
      {"exit 137", "crash", "Out of Memory / SIGKILL (code: Some(137), signal: None) (exit code: Some(137))"},
      {"kill -KILL $$", "crash", "Out of Memory / SIGKILL (code: None, signal: Some(9)) (exit code: None)"},
      {"exit 139", "crash", "Segmentation fault / SIGSEGV (code: Some(139), signal: None) (exit code: Some(139))"},
      {"kill -SEGV $$", "crash", "Segmentation fault / SIGSEGV (code: None, signal: Some(11)) (exit code: None)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    // Empties the record of starts, so that each case counts its own.
    sandbox.write("starts", "");
    // No core files are wanted from the scripts that kill themselves.
    install_agent(concat("ulimit -c 0; ", c.end));

    EXPECT_EQ(run(c.end), c.outcome);
    // Only an execution error is tried again, up to four starts in all.
    EXPECT_EQ(agent_starts(), c.outcome == std::string("execution_error") ? 4U : 1U);
    if (*c.crash == '\0') continue;
    EXPECT_EQ(host.output(c.end), concat("\n[VELMORA CRITICAL] Agent crashed fatally: ", c.crash,
                                         ". Auto-heal aborted to prevent resource exhaustion.\n"));
  }
}

TEST_F(AgentProcess, ThatCannotStartIsAnExecutionErrorAndNotRetried) {
  EXPECT_EQ(run("t", {{"provider", "mock:/no/agent"}}), "execution_error");
  // The whole log is this one line, which shows that there was no second attempt.
  EXPECT_EQ(stored_log("t"), "\n[SPAWN ERROR] Failed to spawn /no/agent: No such file or directory (os error 2)\n");
}

TEST_F(AgentProcess, IsKilledWithItsTreeByTheWatchdog) {
  sandbox.set_env("VELMORA_TASK_TIMEOUT_SECS", "1");
  install_agent(kHangWithGrandchild);
  // The line comes before the kill, which can so be held up until even a slow machine has started the whole tree.
  host.on_event = [&](const test::Event&) { wait_for_tree("t"); };

  EXPECT_EQ(run("t"), "timeout");
  EXPECT_EQ(stored_log("t"), "\n\n[VELMORA WATCHDOG] Task execution timed out after 1s. Aborting process tree...\n\n");
  // The grandchild must be gone too, not just the agent.
  EXPECT_TRUE(wait_for_tree("t").ends_soon());
}

TEST_F(AgentProcess, HasAWatchdogOnlyForAPlainNumberOfSeconds) {
  const auto seconds_for = [&](const char* value) {
    sandbox.set_env("VELMORA_TASK_TIMEOUT_SECS", value);
    return watchdog_seconds();
  };
  // The last value is 2 to the power of 64, one more than the type can hold.
  for (const char* off : {"", "0", "abc", "-5", " 30", "30s", "+", "++3", "18446744073709551616"}) {
    EXPECT_EQ(seconds_for(off), 0U) << off;
  }
  EXPECT_EQ(seconds_for("+30"), 30U);

  // The variable keeps this value for the run below, where a time that wrapped around could end
  // the agent before its 0.1 seconds are over.
  ASSERT_EQ(seconds_for("18446744073709551615"), UINT64_MAX);
  install_agent("sleep 0.1");
  EXPECT_EQ(run("t"), "success") << "the longest time must not wrap around";
}

}  // namespace
}  // namespace velmora::tasks
