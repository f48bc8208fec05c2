#include "runtime/child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/process_tree.hpp"
#include "runtime/spawn.hpp"

namespace velmora::rt {
namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Pipe pipe_for(Command::Stdio stream) {
  if (stream != Command::Stdio::kPipe) return {};
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw OsError::last();
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  TEMP_FAILURE_RETRY(::waitpid(pid, nullptr, 0));
}

Task<> read_to_end(AsyncFd& pipe, std::string& bytes, Signal give_up) {
  std::vector<char> buffer(32768);
  while (!give_up.fired()) {
    const std::size_t count = co_await pipe.read_some(buffer, give_up);
    if (count == 0) break;
    bytes.append(buffer.data(), count);
  }
}

}  // namespace

std::string ExitStatus::text() const {
  if (code) return "exit status: " + std::to_string(*code);
  const std::string number = "signal: " + std::to_string(signal.value_or(0));
  const char* name = ::sigabbrev_np(signal.value_or(0));
  return name == nullptr ? number : concat(number, " (SIG", name, ")");
}

struct Child::Started {
  explicit Started(const Command& command)
      : out(pipe_for(command.out)),
        err(pipe_for(command.err)),
        pid(launch(command, {.out_pipe = out.write_end.get(), .err_pipe = err.write_end.get()})) {}

  Pipe out;
  Pipe err;
  pid_t pid;
};

Child::Child(const Command& command) : Child(Started(command)) {}

Child::Child(Started started) : Child(started.pid) {
  stdout_ = std::move(started.out.read_end);
  stderr_ = std::move(started.err.read_end);
}

Child::Child(pid_t pid) : pid_(pid) {
  try {
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd) throw OsError::last();
    exited_ = pidfd_.emplace(std::move(pidfd)).readable();
  } catch (const OsError&) {
    kill_and_reap(pid);
    throw;
  }
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::move(other.pidfd_)),
      exited_(std::move(other.exited_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child::~Child() {
  if (pid_ != 0) kill_and_reap(pid_);
}

AsyncFd Child::take_stdout() { return AsyncFd(std::move(stdout_)); }

AsyncFd Child::take_stderr() { return AsyncFd(std::move(stderr_)); }

Task<ExitStatus> Child::wait() const {
  co_await exited_.wait();
  co_return wait_blocking();
}

ExitStatus Child::wait_blocking() const {
  siginfo_t info{};
  if (TEMP_FAILURE_RETRY(::waitid(P_PID, pid_, &info, WEXITED | WNOWAIT)) != 0) throw OsError::last();
  if (info.si_code == CLD_EXITED) return {.code = info.si_status};
  return {.signal = info.si_status};
}

void Child::kill_tree() const { kill_process_tree(pid_); }

Task<Output> run_command(Command command, Signal interrupt, ProcessTracker track) {
  command.out = command.err = Command::Stdio::kPipe;
  Output output;
  try {
    Child child(command);
    const std::shared_ptr<void> tracked = track ? track(child.pid()) : nullptr;
    // Both stay open until after the kill: a child that died of a closed pipe first would orphan its descendants.
    AsyncFd out = child.take_stdout();
    AsyncFd err = child.take_stderr();
    const Signal err_read = spawn(read_to_end(err, output.err, interrupt));
    co_await read_to_end(out, output.out, interrupt);
    co_await err_read.wait();
    output.interrupted = co_await first_of({interrupt, child.exited()}) == 0;
    if (output.interrupted) child.kill_tree();
    output.status = co_await child.wait();
  } catch (const OsError& failure) {
    output.run_error = failure.text();
  }
  output.out = to_valid_utf8(output.out);
  output.err = to_valid_utf8(output.err);
  co_return output;
}

}  // namespace velmora::rt
