#pragma once

#include <string>

#include "runtime/task.hpp"

namespace velmora::tasks {

/// Lists the application's own folders and the usual build output in the repository's local exclude file, so that no
/// commit or stash takes them along. A folder that is no repository yet gets `.git/info/exclude`. Never fails.
rt::Task<> add_exclude_entries(std::string folder);

}  // namespace velmora::tasks
