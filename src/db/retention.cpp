/*
 * Deletes history by age or altogether, then shrinks the database file. Both entry points call
 * make_room() first, delete in one transaction on the writer, and call room_may_be_back() after
 * success. Checkpoint and vacuum follow the commit, because SQLite refuses them inside a
 * transaction, and their failure is ignored.
 */
#include "db/retention.hpp"

#include "base/text.hpp"
#include "db/subtree_filter.hpp"

namespace velmora::db {
namespace {

// Both uses in one statement share ?1, so the days are bound once. A NULL date compares as neither
// older nor newer, so such a row is kept.
constexpr std::string_view kCutoff = "datetime('now', '-' || ?1 || ' days')";

// A folder with an active agent or a single newer run is left out. A failed query gives an empty
// list, and the index is then left alone.
std::vector<std::string> folders_with_only_old_runs(Connection& writer, std::uint32_t days) {
  return writer.readable_texts(concat("SELECT DISTINCT folder FROM squad_runs WHERE created_at < ", kCutoff,
                                      " AND folder NOT IN (SELECT folder FROM active_agents)"
                                      " AND folder NOT IN (SELECT folder FROM squad_runs WHERE created_at >= ",
                                      kCutoff, ")"),
                               days);
}

}  // namespace

std::uint64_t prune_by_age(Connection& writer, std::uint32_t days) {
  const auto delete_old = [&](std::string_view table, std::string_view age_column) {
    return writer.execute(concat("DELETE FROM ", table, " WHERE ", age_column, " < ", kCutoff), days);
  };

  Transaction transaction(writer);
  // Must come before the deletes, which remove the squad_runs rows it reads.
  const auto forgotten_folders = folders_with_only_old_runs(writer, days);
  // Agent runs removed by the cascade from squad_runs are not in this count.
  std::uint64_t history_rows = delete_old("squad_runs", "created_at");
  history_rows += delete_old("squad_agent_runs", "created_at");
  history_rows += delete_old("chat_messages", "timestamp");
  // A failure here counts as 0 rows and the prune goes on, whereas one in the three deletes above
  // throws and rolls back.
  history_rows += unless_error([&] { return delete_old("task_logs", "created_at"); }).value_or(0);
  std::uint64_t index_rows = 0;
  for (const std::string& folder : forgotten_folders) {
    index_rows += unless_error([&] { return delete_file_index_subtree(writer, folder); }).value_or(0);
  }
  transaction.commit();

  if (index_rows > 0) optimize_file_index(writer);
  writer.try_batch("PRAGMA wal_checkpoint(TRUNCATE)");
  writer.try_batch("PRAGMA incremental_vacuum");
  return history_rows + index_rows;
}

std::uint64_t delete_file_index_subtree(Connection& writer, std::string_view folder) {
  const SubtreeFilter subtree(folder);
  return writer.execute(concat("DELETE FROM file_index WHERE ", SubtreeFilter::kCondition), subtree.folder,
                        subtree.below_slash, subtree.below_backslash);
}

void optimize_file_index(Connection& writer) {
  writer.try_batch("INSERT INTO file_index(file_index) VALUES('optimize')");
}

std::uint64_t prune_old_logs(DbState& state, std::optional<std::uint32_t> days,
                             std::optional<std::uint32_t> days_to_keep) {
  // `days` wins over `days_to_keep`: 25 and 10 keep 25 days, and neither keeps 30.
  const std::uint32_t kept = days.value_or(days_to_keep.value_or(kDefaultRetentionDays));
  // Deleting needs room in the log on a full disk too, and is how the user frees some.
  make_room(state);
  const std::uint64_t deleted = state.writer.with([&](Connection& writer) { return prune_by_age(writer, kept); });
  room_may_be_back(state);
  return deleted;
}

void purge_all_data(DbState& state) {
  make_room(state);
  state.writer.with([](Connection& writer) {
    Transaction transaction(writer);
    writer.execute_batch(
        "DELETE FROM active_agents; DELETE FROM task_logs; DELETE FROM squad_agent_runs;"
        "DELETE FROM squad_runs; DELETE FROM chat_messages; DELETE FROM task_folders");
    // Outside the batch above, so that a failure to clear the index does not undo the purge.
    writer.try_batch("DELETE FROM file_index");
    transaction.commit();

    optimize_file_index(writer);
    writer.try_batch("PRAGMA wal_checkpoint(TRUNCATE)");
    writer.try_batch("VACUUM");
  });
  room_may_be_back(state);
}

}  // namespace velmora::db
