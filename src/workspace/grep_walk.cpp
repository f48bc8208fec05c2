#include "workspace/grep_walk.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"
#include "guards/path_guard.hpp"

namespace velmora::workspace {
namespace {

constexpr std::string_view kSkippedDirectories[] = {".git",   "dist",         "build",           ".next",
                                                    "target", "node_modules", ".velmora-backup", ".velmora-worktrees"};

}  // namespace

bool is_worth_entering(std::string_view name, const std::string& path) {
  // With the "/" the guard judges what is inside: a folder named certs.pem is no key.
  return !is_one_of(name, kSkippedDirectories) && !guards::is_protected_path(path) &&
         !guards::is_sensitive_path(path + '/');
}

bool holds_secrets(std::string_view path) {
  // The path guard's list, also for a name written in capitals.
  const std::string name = to_lower(file_name(path).value_or(""));
  return name.starts_with(".env") || guards::is_sensitive_path(path) || guards::is_sensitive_path("/" + name);
}

}  // namespace velmora::workspace
