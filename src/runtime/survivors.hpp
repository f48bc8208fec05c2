#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Every process that the application starts carries a mark in its environment, which its descendants inherit however
// they fork, double-forked daemons and new sessions included. An application that dies without ending them (killed,
// crashed) leaves them running with parent 1; the mark is how the next start knows them.
namespace velmora::rt {

/// The environment variable that holds the mark.
inline constexpr const char* kInstanceMarkVariable = "VELMORA_INSTANCE";

/// From now on every started process carries `mark`, which should name what one instance owns (its data directory).
void mark_started_processes(std::string mark);

/// The "NAME=mark" entry that launch() adds to every environment, once there is a mark.
std::optional<std::string> started_process_mark();

/// The mark itself: the data directory of the instance that this process is. Empty before there is one.
std::string own_instance();

/// Ends every other process of this user that carries `mark`, and waits, at most `patience`, until they are gone.
/// Answers how many it ended. A process is taken only when it was seen to carry the mark while the handle through
/// which it is signalled already named it, so a process id that has meanwhile been given to a stranger is never hit.
std::size_t end_marked_processes(const std::string& mark, std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace velmora::rt
