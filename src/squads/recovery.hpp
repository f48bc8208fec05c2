#pragma once

#include <atomic>
#include <boost/describe/class.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "base/guarded.hpp"
#include "ipc/app_handle.hpp"
#include "runtime/semaphore.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

/// The squad runs that the application did not live to end: at the next start each one's checkout goes back to the
/// branch it was on before the run, with the user's changes restored, as the run's own end does.
namespace velmora::squads {

/// What the window tells the user, once, about a run whose checkout could not be put back cleanly.
struct RecoveryNotice {
  std::string folder;
  std::string run_id;
  /// The stash entry that holds the user's changes, when there is one.
  std::string stash;
  /// The branch the user was on before the run.
  std::string branch;
  std::string message;
};
BOOST_DESCRIBE_STRUCT(RecoveryNotice, (), (folder, run_id, stash, branch, message))

/// The outcome of the start-up's recoveries, registered as a shared state.
class Recoveries {
 public:
  /// Until finish_folder() has been called this many times.
  void expect_folders(std::size_t count);
  void finish_folder(std::vector<RecoveryNotice> notices);

  /// Waits until every folder has been looked at, then hands the notices over, to this one caller only.
  rt::Task<std::vector<RecoveryNotice>> take_notices();

 private:
  std::atomic<std::size_t> pending_ = 0;
  rt::Trigger settled_;
  Guarded<std::vector<RecoveryNotice>> notices_;
};

/// Puts back what the runs that this instance (or one that has ended) left in the project's checkout. Takes the
/// folder's worktree lock. Answers what the user must be told.
rt::Task<std::vector<RecoveryNotice>> recover_interrupted_runs(std::string project, rt::AsyncLock worktree_lock);

/// The command: every notice once, and the runs' journals forgotten with them.
rt::Task<std::vector<RecoveryNotice>> take_squad_recovery_notices(Recoveries& recoveries);

}  // namespace velmora::squads
