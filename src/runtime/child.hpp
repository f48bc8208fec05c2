#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/async_fd.hpp"
#include "runtime/command.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::rt {

/// A process either exits with a code or is ended by a signal.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;

  bool success() const { return code == 0; }

  /// "exit status: 1" or "signal: 9 (SIGKILL)".
  std::string text() const;
};

/// A child process. It is reaped only when this handle goes, so its id can never come to name another process while
/// the handle lives. A process that is still running then is killed; its descendants are not.
class Child {
 public:
  /// Starts the command. Throws OsError.
  explicit Child(const Command& command);

  /// Takes over a process that launch() has just started.
  explicit Child(pid_t pid);

  Child(Child&& other) noexcept;
  ~Child();

  pid_t pid() const { return pid_; }

  /// The reading end of a piped stream; each can be taken once.
  AsyncFd take_stdout();
  AsyncFd take_stderr();

  Signal exited() const { return exited_; }

  /// These throw OsError when the system cannot tell the status.
  Task<ExitStatus> wait() const;
  ExitStatus wait_blocking() const;

  /// Kills the process, its group and its descendants. Does not wait.
  void kill_tree() const;

 private:
  struct Started;
  explicit Child(Started started);

  pid_t pid_;
  std::optional<AsyncFd> pidfd_;
  Signal exited_;
  UniqueFd stdout_;
  UniqueFd stderr_;
};

/// What a program that ran to its end left behind. The texts are valid UTF-8, invalid sequences replaced.
struct Output {
  /// The system's error text when the program could not be started or waited for.
  std::optional<std::string> run_error;
  /// It was killed, with its whole tree, because the caller's signal fired.
  bool interrupted = false;
  ExitStatus status;
  std::string out;
  std::string err;
  /// The middle of a stream that outgrew the caller's limit: where in the text it was, and how many bytes it had.
  struct Omission {
    std::size_t at = 0;
    std::size_t bytes = 0;
  };
  std::optional<Omission> out_omission;
  std::optional<Omission> err_omission;

  bool ran() const { return !run_error; }
  bool success() const { return ran() && !interrupted && status.success(); }
};

/// Told the id of a process that has just started. Its answer is kept for as long as that id names the process.
using ProcessTracker = std::function<std::shared_ptr<void>(pid_t)>;

/// Runs a command to its end, reading both of its streams together so that neither can stall it. Of a stream longer
/// than `stream_limit` bytes only the first quarter of the limit and the last three quarters are kept; see
/// Output::Omission. Never throws.
Task<Output> run_command(Command command, Signal interrupt = {}, ProcessTracker track = {},
                         std::size_t stream_limit = SIZE_MAX);

}  // namespace velmora::rt
