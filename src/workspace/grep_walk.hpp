#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

namespace velmora::workspace {

/// The regular files below a folder, one at a time: depth first, in the order the system lists them. It follows no
/// symbolic link and stays out of dependency, build and version-control folders and of those the path guard refuses.
class GrepWalk {
 public:
  explicit GrepWalk(const std::string& folder) { enter(folder); }

  /// The next file's path; nothing after the last.
  std::optional<std::string> next_file();

 private:
  struct Listing {
    std::string directory;
    std::vector<DirectoryEntry> entries;
    std::size_t visited = 0;
  };

  void enter(const std::string& directory);

  std::vector<Listing> open_listings_;
};

/// Whether no line of the file may be shown. The walk enters hidden folders, and with no project open it often starts
/// in the user's home.
bool holds_secrets(std::string_view path);

}  // namespace velmora::workspace
