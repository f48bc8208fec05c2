#include "runtime/survivors.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"

namespace velmora::rt {
namespace {

/// Stops looking after this many rounds: a mark that keeps coming back belongs to a fork bomb.
constexpr int kRounds = 5;

struct Marked {
  pid_t pid;
  UniqueFd handle;
};

bool send_signal(const UniqueFd& handle, int signal) {
  return ::syscall(SYS_pidfd_send_signal, handle.get(), signal, nullptr, 0) == 0;
}

bool carries(const std::string& environment, std::string_view entry) {
  for (const std::string_view variable : split(environment, '\0')) {
    if (variable == entry) return true;
  }
  return false;
}

/// The handle first, then the environment, then a sign of life through the handle: if the process behind the handle
/// still lives, the environment read in between was its own.
std::optional<Marked> take_if_marked(pid_t pid, std::string_view entry) {
  UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!handle) return std::nullopt;
  const auto environment = unless_error([&] { return read_whole_file("/proc/" + std::to_string(pid) + "/environ"); });
  if (!environment || !carries(*environment, entry) || !send_signal(handle, 0)) return std::nullopt;
  return Marked{pid, std::move(handle)};
}

std::vector<Marked> find_marked(std::string_view entry, const std::vector<Marked>& known) {
  std::vector<Marked> found;
  const pid_t self = ::getpid();
  for (const DirectoryEntry& process : list_directory_or_empty("/proc")) {
    if (process.name.empty() || !is_ascii_digit(process.name.front())) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(process.name));
    if (pid == self || std::ranges::any_of(known, [&](const Marked& seen) { return seen.pid == pid; })) continue;
    if (auto marked = take_if_marked(pid, entry)) found.push_back(std::move(*marked));
  }
  return found;
}

void wait_for_ends(const std::vector<Marked>& ended, std::chrono::milliseconds patience) {
  std::vector<pollfd> handles;
  for (const Marked& process : ended) handles.push_back({.fd = process.handle.get(), .events = POLLIN});
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!handles.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (::poll(handles.data(), handles.size(), static_cast<int>(left.count())) < 0 && OsError::last_code() != EINTR) {
      return;
    }
    std::erase_if(handles, [](const pollfd& handle) { return handle.revents != 0; });
  }
}

std::mutex mark_mutex;
std::string own_mark;
std::optional<std::string> started_mark;

}  // namespace

void mark_started_processes(std::string mark) {
  const std::lock_guard lock(mark_mutex);
  started_mark = std::string(kInstanceMarkVariable) + "=" + mark;
  own_mark = std::move(mark);
}

std::string own_instance() {
  const std::lock_guard lock(mark_mutex);
  return own_mark;
}

std::optional<std::string> started_process_mark() {
  const std::lock_guard lock(mark_mutex);
  return started_mark;
}

std::size_t end_marked_processes(const std::string& mark, std::chrono::milliseconds patience) {
  const std::string entry = std::string(kInstanceMarkVariable) + "=" + mark;
  std::vector<Marked> ended;
  // Frozen as they are found, so that a supervisor cannot start another in the place of one that it saw die; found
  // again until no new one turns up, for what forked while the others were being looked at.
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Marked> found = find_marked(entry, ended);
    if (found.empty()) break;
    for (Marked& process : found) {
      send_signal(process.handle, SIGSTOP);
      ended.push_back(std::move(process));
    }
  }
  for (const Marked& process : ended) send_signal(process.handle, SIGKILL);
  wait_for_ends(ended, patience);
  return ended.size();
}

}  // namespace velmora::rt
