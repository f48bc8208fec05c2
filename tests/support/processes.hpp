#pragma once

#include <sys/types.h>

#include <string>

namespace velmora::test {

/// The state letter of /proc (R, S, T for stopped, Z for ended but not reaped); 0 when there is no such process.
char process_state(pid_t pid);

bool is_running(pid_t pid);

/// Waits for a process to end; false when it outlasts the tests' patience.
bool ends_soon(pid_t pid);

/// Waits until a script has written a whole line (`echo $$ > file`) and answers that id. Throws when it never does.
pid_t wait_for_pid_file(const std::string& path);

}  // namespace velmora::test
