#pragma once

#include <string>

// What one instance of the application (a process on its data directory) records in a project, such as a task's
// worktree or a merge under way, is its own to put right. Another instance may only take over what an instance that
// has ended left behind.
namespace velmora::rt {

/// The file in a data directory that the instance working on it keeps locked while it runs.
inline constexpr const char* kInstanceLockFile = "velmora.lock";

/// Whether an instance may be running on the data directory `owner`: false only when nothing holds its lock. A lock
/// that cannot be looked at counts as held.
bool may_be_running(const std::string& owner);

/// Whether this instance may settle what `owner` recorded: it is this instance, nobody (a record from before owners
/// were kept), or an instance that is provably not running.
bool is_ours_to_settle(const std::string& owner);

}  // namespace velmora::rt
