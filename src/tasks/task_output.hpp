#pragma once

#include <string>

#include "ipc/host.hpp"
#include "runtime/channel.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/task.hpp"
#include "tasks/usage.hpp"

namespace velmora::tasks {

/// Where everything that one task has to say goes: its log and its pane. Copies write to the same task; the log is
/// closed when the last of them has been closed or dropped.
class TaskOutput {
 public:
  TaskOutput(ipc::Host& host, std::string task_id, rt::Sender log)
      : host_(host), task_id_(std::move(task_id)), log_(std::move(log)) {}

  /// Sends the text to the log, waiting for room, and then emits it as `task-output`. Both get the texts of all
  /// writers in the same order.
  rt::Task<> write(std::string text) const;

  void emit_token_usage(Usage usage) const;

  void close_log() { log_ = {}; }

 private:
  ipc::Host& host_;
  std::string task_id_;
  rt::Sender log_;
  rt::AsyncLock turn_;
};

}  // namespace velmora::tasks
