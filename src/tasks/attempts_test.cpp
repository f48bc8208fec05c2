/*
 * Checks how often a failing agent is started again, what each new prompt tells it and what the
 * log shows in between. The agents are shell scripts that use $ATTEMPT to behave differently from
 * one start to the next. The prompts they were given are read back by attempt number, counted from
 * 1.
 */
#include "tasks/attempts.hpp"

#include "agents/cli_options.hpp"
#include "agents/control.hpp"
#include "agents/settings.hpp"
#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using namespace std::chrono_literals;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class Attempts : public TaskTestApp {
 protected:
  /// An attempt's prompt up to the order not to ask questions, which every attempt gets.
  std::string instructions_of(int attempt) const {
    const std::string prompt = prompt_of(attempt);
    EXPECT_THAT(prompt, EndsWith("execute diretamente até a conclusão.]"));
    // When the order is missing, find gives npos and the whole prompt is returned.
    return prompt.substr(0, prompt.find(" [INSTRUCAO_SISTEMA: "));
  }
};

TEST_F(Attempts, AFailingAgentGetsFourWithTheLastErrorsInEachPrompt) {
  // The blanks after the error stay in the log but are trimmed from the next prompt.
  install_agent(R"(echo "error $ATTEMPT  " >&2; exit 1)");

  EXPECT_EQ(run("t", {{"prompt", "Do it"}}), "execution_error");

  const std::string bug_fix_banner =
      "\n\n\x1b[1;35m🛠 [VELMORA BUGFIX AGENT] 2 tentativas falharam. Subindo Agente Especialista em Correção de "
      "Bugs "
      "e Testes...\x1b[0m\n\n";
  // The announcement comes once, after the second failure, while the banner stands before both the
  // third and the fourth attempt.
  EXPECT_EQ(stored_log("t"),
            concat("error 1  \r\n",
                   "\n\n[VELMORA AUTO-HEAL] Tentativa 1 falhou. Tentando novamente com contexto de erro...\n\n",
                   "error 2  \r\n",
                   "\n\n\x1b[1;33m[VELMORA AUTO-HEAL] 2 tentativas falharam. Acionando agente especialista em correção "
                   "de bugs e testes...\x1b[0m\n\n",
                   bug_fix_banner, "error 3  \r\n",
                   "\n\n[VELMORA AUTO-HEAL] Tentativa 3 falhou. Tentando novamente com contexto de erro...\n\n",
                   bug_fix_banner, "error 4  \r\n"));

  EXPECT_EQ(instructions_of(1), "Do it");
  EXPECT_EQ(instructions_of(2),
            "Do it [AUTO-HEAL: A previous attempt failed with errors:\n---\nerror 1\n---\nFix the issues.]");
  EXPECT_THAT(instructions_of(3),
              StartsWith("Voce eh um Agente Especialista em Bugfix e Quality Gate. As 2 tentativas anteriores falharam "
                         "nos testes/execucao.\n\nERROS E LOGS DE FALHA:\n---\nerror 2\n---\nOBJETIVO ORIGINAL:\nDo "
                         "it\n\nSUA MISSAO:\n1. "));
  // No test command was given, so the prompt names the project's tests in general.
  EXPECT_THAT(instructions_of(4), testing::AllOf(HasSubstr("---\nerror 3\n---"), HasSubstr("'testes do projeto'")));
}

TEST_F(Attempts, ALaterSuccessEndsThemAndTheStyleDirectivesApply) {
  call("set_agent_modes", {{"caveman", true}, {"ponytail", false}});
  install_agent(R"(seq -f $'line %g\n ' 25 >&2; [ $ATTEMPT = 3 ])");

  EXPECT_EQ(run("t"), "success");
  EXPECT_EQ(agent_starts(), 3U);
  EXPECT_EQ(instructions_of(1), agents::apply_mode_directive("t"));
  EXPECT_THAT(prompt_of(2), testing::AllOf(HasSubstr("---\nline 6\nline 7\n"), HasSubstr("line 25\n---")));
  // Turned off again, as apply_mode_directive takes nothing but the text and so reads the modes
  // from state outside this test.
  call("set_agent_modes", {{"caveman", false}, {"ponytail", false}});
}

TEST_F(Attempts, OutputThatNoArgumentCouldCarryDoesNotPreventTheRetry) {
  // An argument can hold neither a zero byte nor 200,000 characters. The long line is 199,999
  // zeros and a final 1; the prompt has zeros right before "the cause", so the line's end was cut
  // off, and the zero byte was dropped.
  install_agent(R"([ $ATTEMPT = 2 ] && exit; printf 'zero\0byte\n%0200000d\nthe cause\n' 1 >&2; exit 1)");

  EXPECT_EQ(run("t"), "success");
  EXPECT_THAT(prompt_of(2), testing::AllOf(HasSubstr("---\nzerobyte\n000"), HasSubstr("000\nthe cause\n---")));
}

TEST_F(Attempts, ARootRefusalOfBypassModeIsNotRetriedAndNamesTheSetting) {
  // As the CLI refuses, in colour, and as an agent that merely quotes the refusal does not.
  const std::string refusal =
      "\x1b[0m\x1b[31m--dangerously-skip-permissions cannot be used with root/sudo privileges for security "
      "reasons\x1b[0m";
  // The escape bytes are written as \e, which the shell turns back into the real ones inside
  // $'...'.
  install_agent("printf '%s\\n' $'" + replace_all(refusal, "\x1b", "\\e") + "' >&2; exit 1");
  EXPECT_EQ(run("root"), "execution_error");
  EXPECT_EQ(agent_starts(), 1U);
  EXPECT_EQ(stored_log("root"), concat(refusal, "\r\n\n\x1b[1;31m[VELMORA] ", agents::kRootBypassAdvice, "\x1b[0m\n"));

  // The second case counts its starts from zero.
  sandbox.write("starts", "");
  install_agent(
      R"(echo 'it said: --dangerously-skip-permissions cannot be used with root/sudo privileges' >&2; exit 1)");
  EXPECT_EQ(run("quoted"), "execution_error");
  // The same words inside another sentence are an ordinary failure, so all four attempts are made.
  EXPECT_EQ(agent_starts(), 4U);
}

TEST_F(Attempts, ARetryThatCannotStartKeepsThePreviousReason) {
  // The script deletes itself and succeeds, then the test command "false" fails the gate. The
  // second attempt finds no program to start, and the task keeps the gate's outcome.
  install_agent(R"(rm "$0")");

  EXPECT_EQ(run("t", {{"testCmd", "false"}, {"provider", "mock:" + sandbox.path("home/.local/bin/claude")}}),
            "quality_gate");
  EXPECT_THAT(host.output("t"), HasSubstr("[SPAWN ERROR]"));
}

TEST_F(Attempts, ACancelInThePauseBetweenTwoStartsNoOther) {
  install_agent("exit 1");
  // The cancel is sent as soon as the retry line appears, so it is already there when the pause
  // begins or comes during it.
  host.on_event = [&](const test::Event& event) {
    if (contains(to_json_text(event.payload), "Tentativa 1 falhou")) agents::kill_task(registry(), "t");
  };

  EXPECT_EQ(run("t"), "cancelled");
  EXPECT_EQ(agent_starts(), 1U);
}

TEST_F(Attempts, ThePauseDoublesExceptInMockMode) {
  // Set but empty still counts as mock mode.
  sandbox.set_env("VELMORA_MOCK_MODE", "");
  EXPECT_EQ(retry_delay(3), 10ms);

  sandbox.set_env("VELMORA_MOCK_MODE", std::nullopt);
  EXPECT_EQ(retry_delay(2), 1000ms);
  EXPECT_EQ(retry_delay(3), 2000ms);
  install_agent("[ $ATTEMPT = 2 ]");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run("t"), "success");
  // One failure means one pause of 500 ms; the upper end is left open because a slow machine may
  // take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
}

}  // namespace
}  // namespace velmora::tasks
