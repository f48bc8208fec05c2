#pragma once

#include <optional>
#include <string>

#include "base/unique_fd.hpp"

namespace velmora {

/// What a start of the application says when another process already works on its data directory.
inline constexpr const char* kAlreadyRunning = "O Velmora KRO já está em execução.";

/// The claim of one process on a data directory. Everything a start settles (what an earlier run left running or
/// half done, the database, the worktrees) belongs to the one holder; the system drops the claim when the process ends
/// in any way.
class InstanceLock {
 public:
  /// Nothing when another process holds the directory. Throws Error, naming the directory and the reason, when it
  /// cannot be claimed at all (it cannot be made, a folder is in the lock's place, the file system has no locks): a
  /// start without the claim would end the other's agents and prune its worktrees.
  static std::optional<InstanceLock> try_take(const std::string& data_directory);

  /// Where the holder listens for later starts.
  static std::string socket_path(const std::string& data_directory);

 private:
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace velmora
