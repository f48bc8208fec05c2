#pragma once

#include <sys/types.h>

#include <map>
#include <vector>

namespace velmora::rt {

/// Kills the process group `pid`, every descendant of `pid` (the last found first) and the process itself, so that the
/// shells and servers it started go with it, even those that left its group. Ids below 2 name no single process and
/// are ignored. Never fails.
void kill_process_tree(pid_t pid);

/// Kills every descendant of `pid` but not `pid` itself, which then sees them fail. Never fails.
void kill_descendants(pid_t pid);

using ChildrenByParent = std::map<pid_t, std::vector<pid_t>>;

/// The descendants in depth-first order of discovery. A stale table with a cycle does no harm.
std::vector<pid_t> find_descendants(const ChildrenByParent& children, pid_t root);

}  // namespace velmora::rt
