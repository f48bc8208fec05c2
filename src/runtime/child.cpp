#include "runtime/child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

/// A stream's bytes, its middle given up once it outgrows the limit.
class Kept {
 public:
  explicit Kept(std::size_t limit)
      : head_limit_(limit / 4),
        tail_limit_(limit - limit / 4),
        // Trimmed in steps, so that the cost stays linear in what is read.
        trim_at_(tail_limit_ > SIZE_MAX / 4 ? SIZE_MAX : 2 * tail_limit_ + 32768) {}

  void append(std::string_view bytes) {
    const std::size_t to_head = std::min(bytes.size(), head_limit_ - std::min(head_limit_, head_.size()));
    head_.append(bytes.substr(0, to_head));
    tail_.append(bytes.substr(to_head));
    if (tail_.size() > trim_at_) trim_tail();
  }

  /// The kept text, each part made valid UTF-8 on its own.
  std::optional<Output::Omission> take(std::string& text) {
    trim_tail();
    if (omitted_ == 0) {
      text = to_valid_utf8(head_ + tail_);
      return std::nullopt;
    }
    text = to_valid_utf8(head_);
    const std::size_t cut = text.size();
    text += to_valid_utf8(tail_);
    return Output::Omission{cut, omitted_};
  }

 private:
  void trim_tail() {
    if (tail_.size() <= tail_limit_) return;
    omitted_ += tail_.size() - tail_limit_;
    tail_.erase(0, tail_.size() - tail_limit_);
  }

  std::size_t head_limit_;
  std::size_t tail_limit_;
  std::size_t trim_at_;
  std::string head_;
  std::string tail_;
  std::size_t omitted_ = 0;
};

Task<> read_to_end(AsyncFd& pipe, Kept& kept, Signal give_up) {
  std::vector<char> buffer(32768);
  while (!give_up.fired()) {
    const std::size_t count = co_await pipe.read_some(buffer, give_up);
    if (count == 0) break;
    kept.append({buffer.data(), count});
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

Task<Output> run_command(Command command, Signal interrupt, ProcessTracker track, std::size_t stream_limit) {
  command.out = command.err = Command::Stdio::kPipe;
  Output output;
  Kept out_kept(stream_limit);
  Kept err_kept(stream_limit);
  try {
    Child child(command);
    const std::shared_ptr<void> tracked = track ? track(child.pid()) : nullptr;
    // Both stay open until after the kill: a child that died of a closed pipe first would orphan its descendants.
    AsyncFd out = child.take_stdout();
    AsyncFd err = child.take_stderr();
    const Signal err_read = spawn(read_to_end(err, err_kept, interrupt));
    co_await read_to_end(out, out_kept, interrupt);
    co_await err_read.wait();
    output.interrupted = co_await first_of({interrupt, child.exited()}) == 0;
    if (output.interrupted) child.kill_tree();
    output.status = co_await child.wait();
  } catch (const OsError& failure) {
    output.run_error = failure.text();
  }
  output.out_omission = out_kept.take(output.out);
  output.err_omission = err_kept.take(output.err);
  co_return output;
}

}  // namespace velmora::rt
