#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/task.hpp"
#include "worktrees/checkout.hpp"

namespace velmora::worktrees {

/// The untracked files that one merge has moved out of its way, into a folder of its own under `.velmora-backup`. A
/// move never replaces anything, and a file that cannot be moved stays where it is.
class Quarantine {
 public:
  Quarantine(const std::string& folder, const std::string& short_id);

  /// Moves in those of `files` that git confirms to be untracked: the names may come from a message that git has cut
  /// short, or in which a line feed has split one.
  rt::Task<> take_untracked(const Checkout& checkout, std::vector<std::string> files);

  /// Moves every file back.
  void restore() const;

  std::size_t size() const { return files_.size(); }

  /// This merge's own folder under `.velmora-backup`, which exists only once something has been put there.
  const std::string& directory() const { return directory_; }

 private:
  struct QuarantinedFile {
    std::string folder_path;
    std::string quarantine_path;
  };

  std::string backup_root_;
  std::string directory_;
  std::vector<QuarantinedFile> files_;
};

}  // namespace velmora::worktrees
