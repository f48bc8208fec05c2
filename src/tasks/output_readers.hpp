#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "runtime/async_fd.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"
#include "tasks/task_output.hpp"

namespace velmora::tasks {

/// The last 20 lines of one attempt's output, which tell the next attempt what went wrong.
class RecentLines {
 public:
  /// Keeps the text without the white space at its end, unless nothing is left of it.
  void push_recent_line(std::string_view text);
  void push_recent_lines(std::span<const std::string_view> texts);

  /// Oldest first.
  std::vector<std::string> lines();

 private:
  Guarded<std::deque<std::string>> lines_;
};

/// These forward a pipe of the agent line by line until it ends. Once `stop` has fired they forward only what is in the
/// pipe by then, however long the log takes to accept it: nothing written before is lost, and a process that the agent
/// left behind cannot keep them going, neither by holding the pipe open nor by writing to it.
rt::Task<> read_task_stdout(rt::AsyncFd pipe, TaskOutput output, std::shared_ptr<RecentLines> recent, rt::Signal stop);
rt::Task<> read_task_stderr(rt::AsyncFd pipe, TaskOutput output, std::shared_ptr<RecentLines> recent, rt::Signal stop);

}  // namespace velmora::tasks
