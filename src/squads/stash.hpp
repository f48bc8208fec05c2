#pragma once

#include <string>
#include <string_view>

#include "runtime/task.hpp"

/// The stash entry, marked with a run's id, that holds the user's uncommitted changes while the squad works. `project`
/// has passed the path guard.
namespace velmora::squads {

/// The message of the run's stash entry.
std::string stash_marker(std::string_view run_id);

/// Whether the run's entry is in the stash list. Never fails.
rt::Task<bool> has_stashed_changes(std::string project, std::string run_id);

/// Puts tracked changes and untracked files aside, when there are any. Never fails.
rt::Task<> stash_local_changes(std::string project, std::string run_id);

/// Answers false when the entry could not be applied, and then leaves it in the stash list; true also when there is
/// none. Throws Error only when git cannot be run.
rt::Task<bool> restore_local_changes(std::string project, std::string run_id);

}  // namespace velmora::squads
