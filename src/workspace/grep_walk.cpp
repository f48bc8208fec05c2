#include "workspace/grep_walk.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"
#include "guards/path_guard.hpp"

namespace velmora::workspace {
namespace {

constexpr std::string_view kSkippedDirectories[] = {".git",   "dist",         "build",           ".next",
                                                    "target", "node_modules", ".velmora-backup", ".velmora-worktrees"};

bool is_worth_entering(std::string_view name, const std::string& path) {
  // With the "/" the guard judges what is inside: a folder named certs.pem is no key.
  return !is_one_of(name, kSkippedDirectories) && !guards::is_protected_path(path) &&
         !guards::is_sensitive_path(path + '/');
}

}  // namespace

std::optional<std::string> GrepWalk::next_file() {
  while (!open_listings_.empty()) {
    Listing& listing = open_listings_.back();
    if (listing.visited == listing.entries.size()) {
      open_listings_.pop_back();
      continue;
    }
    const DirectoryEntry& entry = listing.entries[listing.visited++];
    std::string path = join_path(listing.directory, entry.name);
    if (entry.type == DirectoryEntry::Type::kFile) return path;
    if (entry.type == DirectoryEntry::Type::kDirectory && is_worth_entering(entry.name, path)) enter(path);
  }
  return std::nullopt;
}

void GrepWalk::enter(const std::string& directory) {
  open_listings_.push_back({directory, list_directory_or_empty(directory)});
}

bool holds_secrets(std::string_view path) {
  // The path guard's list, also for a name written in capitals.
  const std::string name = to_lower(file_name(path).value_or(""));
  return name.starts_with(".env") || guards::is_sensitive_path(path) || guards::is_sensitive_path("/" + name);
}

}  // namespace velmora::workspace
