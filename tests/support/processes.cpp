/*
 * Reads process states from /proc and polls them, or a pid file, until a condition holds.
 */
#include "support/processes.hpp"

#include "base/files.hpp"
#include "support/sandbox.hpp"

namespace velmora::test {

char process_state(pid_t pid) {
  const auto stat = try_read_text_file("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may contain ')' itself, so the last one counts: "7 (a) b) S 1" gives
  // 'S'.
  return stat && !stat->empty() ? stat->at(stat->rfind(')') + 2) : '\0';
}

bool is_running(pid_t pid) {
  const char state = process_state(pid);
  return state != '\0' && state != 'Z' && state != 'X';
}

bool ends_soon(pid_t pid) {
  return eventually([&] { return !is_running(pid); });
}

pid_t wait_for_pid_file(const std::string& path) {
  std::string line;
  // Without the line end, a half-written id could be read.
  if (!eventually([&] { return (line = try_read_text_file(path).value_or("")).ends_with('\n'); })) {
    throw std::runtime_error("no process id in " + path);
  }
  return std::stoi(line);
}

}  // namespace velmora::test
