#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"

namespace velmora::squads {

/// What a squad run notes in its checkout's repository before it puts the user's changes aside, and forgets at its own
/// end, so that a start after a kill can give the user back the branch and the changes of before the run.
struct RunJournal {
  /// The data directory of the instance that runs it.
  std::string owner;
  std::string run_id;
  std::string branch;
  /// Empty when HEAD was detached.
  std::string branch_before;

  /// Every journal of the project's checkout. Those that cannot be read are left out.
  static rt::Task<std::vector<RunJournal>> read_all(std::string project);

  /// Keeps a journal of the same run that is already there: that one knows the branch of before the run. Never fails.
  rt::Task<> write_once(std::string project) const;

  static rt::Task<> forget(std::string project, std::string run_id);
};

}  // namespace velmora::squads
