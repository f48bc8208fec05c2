#pragma once

#include <string>
#include <string_view>

#include "runtime/task.hpp"

/// The branch on which a squad run works, from before its first task to its rollback.
namespace velmora::squads {

/// A run's branch is named by this and the run's id.
inline constexpr std::string_view kSquadBranchPrefix = "squad-run-";

/// Makes the folder a repository with a commit, stashes the user's changes and creates the run's branch at HEAD, unless
/// it exists. Answers the branch, which it does not check out.
rt::Task<std::string> init_squad_branch(std::string folder, std::string run_id);

/// Gives the user's changes back; false when they had to stay in the stash. `run_id` may also be the run's branch.
rt::Task<bool> restore_squad_stash(std::string folder, std::string run_id);

/// Deletes a run's branch, merged or not, and gives the user's changes back if they are still stashed.
rt::Task<> rollback_squad_run(std::string folder, std::string branch_name);

}  // namespace velmora::squads
