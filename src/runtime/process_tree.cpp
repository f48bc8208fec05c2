#include "runtime/process_tree.hpp"

#include <signal.h>

#include <cstdio>
#include <set>
#include <string>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"

namespace velmora::rt {
namespace {

/// `stat` reads "<pid> (<name>) <state> <parent> ...", where the name may hold anything, parentheses included.
void add_process(ChildrenByParent& children, const std::string& id) {
  const std::string stat = read_whole_file("/proc/" + id + "/stat");
  const std::size_t name_end = stat.rfind(')');
  pid_t parent = 0;
  if (name_end != stat.npos && std::sscanf(stat.c_str() + name_end, ") %*c %d", &parent) == 1) {
    children[parent].push_back(std::stoi(id));
  }
}

/// Read from /proc rather than from `ps`: kills run on the UI thread, and this starts no process.
ChildrenByParent read_process_table() {
  ChildrenByParent children;
  unless_error([&] {
    for (const DirectoryEntry& entry : list_directory("/proc")) {
      if (is_ascii_digit(entry.name.front())) unless_error([&] { add_process(children, entry.name); });
    }
  });
  return children;
}

}  // namespace

std::vector<pid_t> find_descendants(const ChildrenByParent& children, pid_t root) {
  std::vector<pid_t> descendants;
  std::vector<pid_t> stack{root};
  std::set<pid_t> visited{root};
  while (!stack.empty()) {
    const auto family = children.find(stack.back());
    stack.pop_back();
    if (family == children.end()) continue;
    for (const pid_t child : family->second) {
      if (!visited.insert(child).second) continue;
      descendants.push_back(child);
      stack.push_back(child);
    }
  }
  return descendants;
}

void kill_process_tree(pid_t pid) {
  if (pid < 2) return;
  const std::vector<pid_t> descendants = find_descendants(read_process_table(), pid);
  // Frozen first, parents before children: a supervisor that saw its child die could start another in its place.
  ::kill(pid, SIGSTOP);
  for (const pid_t descendant : descendants) ::kill(descendant, SIGSTOP);
  ::kill(-pid, SIGKILL);
  for (auto descendant = descendants.rbegin(); descendant != descendants.rend(); ++descendant) {
    ::kill(*descendant, SIGKILL);
  }
  ::kill(pid, SIGKILL);
}

}  // namespace velmora::rt

namespace velmora::rt {

void kill_descendants(pid_t pid) {
  if (pid < 2) return;
  const std::vector<pid_t> descendants = find_descendants(read_process_table(), pid);
  for (const pid_t descendant : descendants) ::kill(descendant, SIGSTOP);
  for (auto descendant = descendants.rbegin(); descendant != descendants.rend(); ++descendant) {
    ::kill(*descendant, SIGKILL);
  }
}

}  // namespace velmora::rt
