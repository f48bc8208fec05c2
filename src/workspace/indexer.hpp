#pragma once

#include <string>

#include "db/database.hpp"
#include "runtime/task.hpp"

namespace velmora::workspace {

/// Replaces the folder's rows of the full-text index by its small text files, 5000 at most. A search sees either the
/// old rows or the new ones, and a run that fails changes nothing.
rt::Task<> index_workspace(db::DbState& database, std::string folder);

}  // namespace velmora::workspace
