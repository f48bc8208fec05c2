/*
 * Repeats a task's agent until it succeeds, fails in a way that another try cannot mend, or has
 * used up its attempts. Each attempt runs the agent and, if that succeeds and a test command is
 * set, the quality gate, whose result then replaces the agent's. The last result is carried from
 * one attempt to the next, because its error lines go into the following prompt.
 */
#include "tasks/attempts.hpp"

#include <algorithm>

#include "agents/cli_options.hpp"
#include "base/environment.hpp"
#include "base/text.hpp"
#include "tasks/agent_process.hpp"
#include "tasks/prompts.hpp"
#include "tasks/quality_gate.hpp"

namespace velmora::tasks {
namespace {

// Counts the first attempt too, so there are at most three retries.
constexpr int kMaxAttempts = 4;

constexpr const char* kBugFixAnnouncement =
    "\n\n\x1b[1;33m[VELMORA AUTO-HEAL] 2 tentativas falharam. Acionando agente especialista em correção de bugs e "
    "testes...\x1b[0m\n\n";
constexpr const char* kBugFixBanner =
    "\n\n\x1b[1;35m🛠 [VELMORA BUGFIX AGENT] 2 tentativas falharam. Subindo Agente Especialista em Correção de "
    "Bugs e Testes...\x1b[0m\n\n";

// The line written after a failure; the one before the first bug-fix attempt announces the change
// of role.
std::string retry_line(int failed_attempt) {
  if (failed_attempt + 1 == kFirstBugFixAttempt) return kBugFixAnnouncement;
  return concat("\n\n[VELMORA AUTO-HEAL] Tentativa ", std::to_string(failed_attempt),
                " falhou. Tentando novamente com contexto de erro...\n\n");
}

bool is_worth_retrying(Outcome outcome) {
  return outcome == Outcome::kExecutionError || outcome == Outcome::kQualityGate;
}

/// Every attempt would meet the same refusal: only another setting, or another user, gets past it.
bool was_refused_as_root(const StepResult& result) {
  return result.outcome == Outcome::kExecutionError &&
         std::ranges::any_of(result.error_lines,
                             [](const std::string& line) { return agents::is_root_bypass_refusal(line); });
}

/// Answers nothing when the agent cannot be started.
rt::Task<std::optional<StepResult>> run_attempt(const RunningTask& task, int attempt, const StepResult& previous) {
  // A cancel may have come before the agent was started, and then none is.
  if (task.run.cancel.fired()) co_return StepResult{Outcome::kCancelled};
  if (attempt >= kFirstBugFixAttempt) co_await task.output.write(kBugFixBanner);
  auto result = co_await run_agent_process(task, attempt_prompt(task.request, attempt, previous.error_lines));
  if (!result || result->outcome != Outcome::kSuccess || !has_text(task.request.test_command)) co_return result;
  co_return co_await run_quality_gate(task, std::string(trim(*task.request.test_command)));
}

}  // namespace

rt::Task<Outcome> run_attempts(const RunningTask& task) {
  StepResult last{Outcome::kExecutionError};  // stands when not even the first attempt starts
  for (int attempt = 1;; ++attempt) {
    std::optional<StepResult> result = co_await run_attempt(task, attempt, last);
    // The earlier outcome stands: after a failed gate, a program that has since vanished still
    // gives kQualityGate.
    if (!result) co_return last.outcome;
    last = std::move(*result);
    // Has to come before the retry check, since such a refusal is also an execution error and
    // would be repeated.
    if (was_refused_as_root(last)) {
      co_await task.output.write(concat("\n\x1b[1;31m[VELMORA] ", agents::kRootBypassAdvice, "\x1b[0m\n"));
      co_return last.outcome;
    }
    if (attempt == kMaxAttempts || !is_worth_retrying(last.outcome)) co_return last.outcome;

    co_await task.output.write(retry_line(attempt));
    // The pause answers false when the cancel cuts it short.
    if (!co_await rt::sleep_for(retry_delay(attempt), task.run.cancel)) co_return Outcome::kCancelled;
  }
}

std::chrono::milliseconds retry_delay(int attempt) {
  // Doubles from 500 ms: 1000 after the second failure, 2000 after the third. In mock mode, which
  // even an empty variable turns on, it stays at 10 ms.
  return std::chrono::milliseconds(env_text("VELMORA_MOCK_MODE") ? 10 : 500 << (attempt - 1));
}

}  // namespace velmora::tasks
