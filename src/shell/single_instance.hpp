#pragma once

#include <functional>
#include <string>

#include "base/unique_fd.hpp"
#include "shell/context.hpp"

// A later start of the application on a data directory that a running one holds brings that one's window forward.
namespace velmora::shell {

/// Listens on a socket at `path`, which only the holder of the data directory may replace, and calls `on_later_start`
/// on the UI thread for every start that reaches it. Without a socket (a path too long for one, a directory that
/// refuses it) later starts only say that the application runs.
class LaterStarts {
 public:
  LaterStarts(const std::string& path, std::function<void()> on_later_start);
  LaterStarts(const LaterStarts&) = delete;
  ~LaterStarts();

 private:
  UniqueFd socket_;
  unsigned source_ = 0;
  std::function<void()> on_later_start_;
};

/// Asks the application that listens at `path` to bring its window forward; false when none answered.
bool forward_to_running_instance(const std::string& path);

/// Tells the user why the application does not start (another one runs, or it cannot claim its data directory), in a
/// native message when there is a display and on standard error otherwise.
void tell_why_not_started(const Identity& identity, const std::string& text, bool is_error = false);

}  // namespace velmora::shell
