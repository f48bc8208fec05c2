#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/database.hpp"

namespace velmora::db {

inline constexpr std::uint32_t kDefaultRetentionDays = 30;

/// Deletes the history older than `days`, and the indexed files of folders that only such history mentions. Answers the
/// number of rows deleted.
std::uint64_t prune_by_age(Connection& writer, std::uint32_t days);

/// Removes a folder's files from the full-text index; answers how many there were.
std::uint64_t delete_file_index_subtree(Connection& writer, std::string_view folder);

/// Merges the full-text index's segments. Maintenance: it never fails.
void optimize_file_index(Connection& writer);

std::uint64_t prune_old_logs(DbState& state, std::optional<std::uint32_t> days,
                             std::optional<std::uint32_t> days_to_keep);

/// Empties everything but the settings.
void purge_all_data(DbState& state);

}  // namespace velmora::db
