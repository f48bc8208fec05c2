#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace velmora::db {

/// Room on the disk that the application keeps for itself beside the database. Given up on the first write that finds
/// the disk full, and before a purge, it is what lets the user read the history and free space from the application
/// itself; it is made again once there is ample room.
class DiskReserve {
 public:
  explicit DiskReserve(std::string directory);

  /// Makes it, only where the disk has ample room besides: the reserve must never be what fills the disk. Answers
  /// whether there is one now.
  bool make();

  /// Answers whether there was one to give back.
  bool give_up();

  /// Since the last give_up(), no renew() has found room.
  bool is_given_up();

  /// After a give_up(), make() again, at most once a second unless `at_once`. Answers true when this made it, that is:
  /// there is room on the disk again.
  bool renew(bool at_once = false);

 private:
  std::string path_;
  std::mutex mutex_;
  bool given_up_ = false;
  std::chrono::steady_clock::time_point last_try_{};
};

}  // namespace velmora::db
