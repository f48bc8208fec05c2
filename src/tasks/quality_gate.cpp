#include "tasks/quality_gate.hpp"

#include "base/text.hpp"
#include "guards/shell_command.hpp"
#include "runtime/child.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::tasks {
namespace {

constexpr std::size_t kFirstLinesKept = 15;
constexpr std::size_t kLastLinesKept = 25;

/// What is kept of each of a test run's streams, its start and its end: enough for the pane and for the lines that the
/// next attempt is told, and never more however much a test prints.
constexpr std::size_t kStreamLimit = 1 << 20;

std::string with_omission(std::string text, const std::optional<rt::Output::Omission>& omission) {
  if (omission) {
    text.insert(omission->at, concat("\n... [", std::to_string(omission->bytes), " bytes omitidos] ...\n"));
  }
  return text;
}

/// What the pane shows of a test run, and what the run means for the task.
struct Verdict {
  std::string shown;
  StepResult result;
};

Verdict failure_without_output(const std::string& line) { return {line, {Outcome::kQualityGate, {line}}}; }

/// A test run's start says what ran and its end what failed.
std::vector<std::string> error_lines_of(std::string_view output) {
  std::vector<std::string> lines;
  for (const std::string_view line : split(output, '\n')) {
    if (!is_blank(line)) lines.emplace_back(trim_end(line));
  }
  if (lines.size() > kFirstLinesKept + kLastLinesKept) {
    const auto gap = lines.erase(lines.begin() + kFirstLinesKept, lines.end() - kLastLinesKept);
    lines.emplace(gap, "... [linhas intermediárias omitidas] ...");
  }
  return lines;
}

Verdict judge(const rt::Output& test, std::chrono::seconds deadline) {
  if (test.interrupted) {
    return failure_without_output(
        concat("[TIMEOUT: Test suite exceeded ", std::to_string(deadline.count()), " seconds deadline.]"));
  }
  if (!test.ran()) return failure_without_output("Failed to run test command: " + *test.run_error);
  const std::string output = with_omission(test.out, test.out_omission) + with_omission(test.err, test.err_omission);
  if (test.success()) return {output, {Outcome::kSuccess}};
  return {output, {Outcome::kQualityGate, error_lines_of(output)}};
}

rt::Task<rt::Output> run_test(const RunningTask& task, guards::CommandLine line, rt::Signal deadline) {
  rt::Command command =
      rt::tool_command(std::move(line.program), std::move(line.args), task.worktree.working_directory());
  rt::remove_credentials(command);
  command.inherit_stdin = true;
  command.grouping = rt::Command::Grouping::kOwnGroup;
  return rt::run_command(
      std::move(command), rt::any_of({task.run.cancel, std::move(deadline)}),
      [&task](pid_t pid) { return task.track_process(pid); }, kStreamLimit);
}

rt::Task<Verdict> check(const RunningTask& task, const std::string& test_command, std::chrono::seconds deadline,
                        const std::optional<rt::Signal>& deadline_reached) {
  guards::CommandLine line;
  try {
    line = guards::validate_shell_command(test_command);
  } catch (const Error& refusal) {
    co_return failure_without_output(
        concat("\n[VELMORA QUALITY GATE] Comando recusado por segurança: ", refusal.text(), "\n"));
  }
  co_return judge(co_await run_test(task, std::move(line), deadline_reached.value_or(rt::after(deadline))), deadline);
}

}  // namespace

rt::Task<StepResult> run_quality_gate(const RunningTask& task, std::string test_command,
                                      std::optional<rt::Signal> deadline_reached, std::chrono::seconds deadline) {
  const rt::Signal& cancel = task.run.cancel;
  if (cancel.fired()) co_return StepResult{Outcome::kCancelled};
  co_await task.output.write(concat("\n[VELMORA QUALITY GATE] Running test command: ", test_command, "\n"));
  Verdict verdict = co_await check(task, test_command, deadline, deadline_reached);
  if (!cancel.fired()) co_await task.output.write(std::move(verdict.shown));
  if (cancel.fired()) co_return StepResult{Outcome::kCancelled};
  co_return std::move(verdict.result);
}

}  // namespace velmora::tasks
