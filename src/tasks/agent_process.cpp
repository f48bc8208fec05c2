/*
 * Starts a task's agent as a child process, forwards what it prints and turns its end into an
 * outcome. run_agent_process builds the command and starts the child, and see_through then runs
 * one reader for each output pipe while supervise waits for the first of three events: the agent's
 * end, a cancel or the watchdog. The readers share one list of recent lines, which goes into the
 * result for the next attempt's prompt. They are finished only after the agent has ended, so that
 * its last output is still forwarded.
 */
#include "tasks/agent_process.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>

#include "agents/cli_options.hpp"
#include "base/environment.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tool_environment.hpp"
#include "tasks/output_readers.hpp"
#include "tasks/providers.hpp"

namespace velmora::tasks {
namespace {

/// How long a pipe that another process still holds open is read after the agent's own end.
constexpr std::chrono::milliseconds kReaderGrace(300);

/// A shell, like most wrappers, reports its child's death by a signal as this plus the signal's number.
constexpr int kSignalExitBase = 128;

// What the agent's end means for the task; only a crash fills in more than the outcome.
struct ExitClass {
  Outcome outcome;
  /// These two describe a crash.
  std::string description;
  // Empty when a signal killed the process itself, or when its status could not be read.
  std::optional<int> code;
};

// Builds the command from the provider's runner, which decides the program, its arguments and what
// the agent gets on its input. The variables set here tell the tools that nobody is there to
// answer questions.
rt::Command agent_command(const RunningTask& task, const std::string& prompt) {
  const auto runner = create_agent_runner(task.request.provider);
  auto [program, args, input] = runner->command(prompt, task.request.model, task.request.effort);
  rt::Command command = rt::tool_command(std::move(program), std::move(args), task.worktree.working_directory());
  command.input = std::move(input);
  command.grouping = rt::Command::Grouping::kOwnGroup;
  agents::set_terminal_environment(command);
  command.set_env("CI", "true");
  command.set_env("DEBIAN_FRONTEND", "noninteractive");
  command.set_env("NONINTERACTIVE", "1");
  command.set_env("npm_config_yes", "true");
  for (const auto& [name, value] : runner->env()) command.set_env(name, value);
  return command;
}

// Gives "Some(137)" or "None".
std::string optional_number_text(std::optional<int> number) {
  return number ? concat("Some(", std::to_string(*number), ")") : "None";
}

ExitClass crash(std::string_view cause, const rt::ExitStatus& status) {
  return {Outcome::kCrash,
          concat(cause, " (code: ", optional_number_text(status.code),
                 ", signal: ", optional_number_text(status.signal), ")"),
          status.code};
}

ExitClass classify(const rt::ExitStatus& status) {
  if (status.success()) return {Outcome::kSuccess};
  // Brings both ways of reporting a signal to the signal's number: code 143 gives 15, SIGTERM, as
  // does a death by that signal itself. An ordinary code 9 becomes -119, so it is not mistaken for
  // SIGKILL.
  switch (status.code ? *status.code - kSignalExitBase : status.signal.value_or(0)) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGTERM:
      return {Outcome::kCancelled};
    case SIGKILL:
      return crash("Out of Memory / SIGKILL", status);
    case SIGSEGV:
      return crash("Segmentation fault / SIGSEGV", status);
    default:
      // Signals not named above, such as SIGABRT, also end here and so can be retried, unlike a
      // crash.
      return {Outcome::kExecutionError};
  }
}

// Blocks the thread for the status, so it is called only after exited() has fired.
ExitClass classify_ended(const rt::Child& agent) {
  try {
    return classify(agent.wait_blocking());
  } catch (const OsError& failure) {
    return {Outcome::kCrash, "Process execution error: " + failure.text()};
  }
}

rt::Signal start_watchdog(std::uint64_t seconds) {
  // The timer counts in milliseconds, so a longer time in seconds would overflow when converted;
  // it is cut to this limit instead.
  constexpr std::uint64_t kLongest = std::chrono::milliseconds::max().count() / 1000;
  return seconds == 0 ? rt::Signal() : rt::after(std::chrono::seconds(std::min(seconds, kLongest)));
}

/// Waits for the agent's end, which a cancel or the watchdog brings about.
rt::Task<ExitClass> supervise(const RunningTask& task, const rt::Child& agent) {
  const auto registration = task.track_process(agent.pid());
  const std::uint64_t seconds = watchdog_seconds();
  const rt::Signal watchdog = start_watchdog(seconds);
  co_await rt::first_of({agent.exited(), task.run.cancel, watchdog});

  // The cancel is looked at first: it also kills the agent, whose end would pass for a crash.
  const bool cancelled = task.run.cancel.fired();
  // An agent that has ended is judged by its own status, even if the watchdog fired at the same
  // moment.
  if (!cancelled && agent.exited().fired()) co_return classify_ended(agent);
  if (!cancelled) {
    co_await task.output.write(concat("\n\n[VELMORA WATCHDOG] Task execution timed out after ", std::to_string(seconds),
                                      "s. Aborting process tree...\n\n"));
  }
  // The agent's end is awaited after the kill, so the readers' grace period starts only once it is
  // gone.
  agent.kill_tree();
  co_await agent.exited().wait();
  co_return ExitClass{cancelled ? Outcome::kCancelled : Outcome::kTimeout};
}

/// An output reader at work; dropping it stops the reader too.
class Reader {
 public:
  Reader(decltype(read_task_stdout)& read, rt::AsyncFd pipe, const TaskOutput& output,
         const std::shared_ptr<RecentLines>& recent)
      : ended_(rt::spawn(read(std::move(pipe), output, recent, stop_.signal()))) {}

  // Gives the reader up to 300 ms to reach the end of its pipe, then stops it. Without the stop, a
  // process that the agent left behind with the pipe open could hold up the task for as long as it
  // lives.
  rt::Task<> finish() const {
    co_await rt::sleep_for(kReaderGrace, ended_);
    stop_.fire();
    co_await ended_.wait();
  }

 private:
  // Must stay declared before ended_, whose initializer already uses its signal.
  rt::Trigger stop_;
  rt::Signal ended_;
};

rt::Task<StepResult> see_through(const RunningTask& task, rt::Child& agent) {
  const auto recent = std::make_shared<RecentLines>();
  // Both pipes are read from the start, since an agent that fills an unread pipe would block and
  // never end.
  const Reader out(read_task_stdout, agent.take_stdout(), task.output, recent);
  const Reader err(read_task_stderr, agent.take_stderr(), task.output, recent);
  const ExitClass end = co_await supervise(task, agent);
  // Both readers are done before the crash line is written, so it comes after the agent's own
  // output.
  co_await out.finish();
  co_await err.finish();
  if (end.outcome == Outcome::kCrash) {
    co_await task.output.write(concat("\n[VELMORA CRITICAL] Agent crashed fatally: ", end.description,
                                      " (exit code: ", optional_number_text(end.code),
                                      "). Auto-heal aborted to prevent resource exhaustion.\n"));
  }
  co_return StepResult{end.outcome, recent->lines()};
}

}  // namespace

rt::Task<std::optional<StepResult>> run_agent_process(const RunningTask& task, std::string prompt) {
  const rt::Command command = agent_command(task, prompt);
  std::optional<rt::Child> agent;
  // Carries the reason out of the handler, because co_await is not allowed inside a catch block.
  std::string refusal;
  try {
    agent.emplace(command);
  } catch (const OsError& failure) {
    refusal = failure.text();
  }
  if (agent) co_return co_await see_through(task, *agent);
  co_await task.output.write(concat("\n[SPAWN ERROR] Failed to spawn ", command.program, ": ", refusal, "\n"));
  co_return std::nullopt;
}

std::uint64_t watchdog_seconds() {
  std::string value = env_text("VELMORA_TASK_TIMEOUT_SECS").value_or("");
  // One leading plus is accepted: "+30" gives 30, but "++3" leaves "+3", which is no number and
  // gives 0.
  if (value.starts_with('+')) value.erase(0, 1);
  return parse_number<std::uint64_t>(value).value_or(0);
}

}  // namespace velmora::tasks
