/*
 * Stores squad runs and their members in the database and reads them back. Writes go through the
 * writer connection and reads through the reader, each inside a with() call. Queries for runs
 * share one column list, which the row reader follows by position. The lookup of a single run
 * takes a connection instead of the whole state, so that a caller already inside reader.with() can
 * combine it with other reads.
 */
#include "squads/records.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace velmora::squads {
namespace {

constexpr std::int64_t kDefaultPageSize = 100;
constexpr std::int64_t kMaxPageSize = 1000;

// The clauses become part of the SQL text, so they must be fixed strings; anything variable
// belongs in the bound values. A NULL date is read as empty text.
template <class... Values>
db::Statement select_runs(db::Connection& reader, std::string_view clauses, const Values&... values) {
  return reader.query(concat("SELECT id, briefing, squad_name, branch_name, folder, total_cost, total_tokens, status, "
                             "COALESCE(created_at, '') FROM squad_runs ",
                             clauses),
                      values...);
}

// Positions follow the column list of select_runs, and values fill the fields in their declared
// order. Two text columns swapped in one place only would still compile and end up in each other's
// fields.
SquadRun read_run(const db::Statement& row) {
  return {row.text(0), row.text(1),    row.text(2), row.text(3), row.text(4),
          row.real(5), row.integer(6), row.text(7), row.text(8)};
}

SquadAgentRun read_agent_run(const db::Statement& row) {
  return {row.text(0), row.text(1), row.text(2), row.real(3), row.integer(4), row.text(5), row.text(6)};
}

}  // namespace

// The conflict clause updates the existing row in place, so columns it does not name keep their
// values. INSERT OR REPLACE would delete the row first and lose the totals and the date.
void create_squad_run(db::DbState& database, const std::string& id, const std::string& briefing,
                      const std::string& squad_name, const std::string& branch_name, const std::string& folder) {
  database.writer.with([&](db::Connection& writer) {
    writer.execute(
        "INSERT INTO squad_runs (id, briefing, squad_name, branch_name, folder, total_cost, total_tokens, status) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 0.0, 0, 'running') "
        "ON CONFLICT(id) DO UPDATE SET briefing = excluded.briefing, squad_name = excluded.squad_name, "
        "branch_name = excluded.branch_name, folder = excluded.folder, status = 'running'",
        id, briefing, squad_name, branch_name, folder);
  });
}

// The totals replace the stored ones and are not added to them. An id that matches no run changes
// nothing and is no error.
void update_squad_run_status(db::DbState& database, const std::string& id, const std::string& status, double total_cost,
                             std::int64_t total_tokens) {
  database.writer.with([&](db::Connection& writer) {
    writer.execute("UPDATE squad_runs SET status = ?1, total_cost = ?2, total_tokens = ?3 WHERE id = ?4", status,
                   total_cost, total_tokens, id);
  });
}

std::vector<SquadRun> list_squad_runs(db::DbState& database, std::optional<std::int64_t> limit,
                                      std::optional<std::int64_t> offset) {
  // The lower bound matters too: SQLite takes a negative LIMIT as no limit at all.
  const auto page_size = std::clamp<std::int64_t>(limit.value_or(kDefaultPageSize), 1, kMaxPageSize);
  const auto skipped = std::max<std::int64_t>(offset.value_or(0), 0);
  return database.reader.with([&](db::Connection& reader) {
    // Runs with equal dates are ordered by rowid; without that, successive pages could repeat or
    // skip some of them.
    return select_runs(reader, "ORDER BY created_at DESC, rowid DESC LIMIT ?1 OFFSET ?2", page_size, skipped)
        .map_rows(read_run);
  });
}

std::optional<SquadRun> get_active_squad_run(db::DbState& database) {
  return database.reader.with([](db::Connection& reader) {
    // The filter applies before the limit, so a newer completed run does not hide an older
    // interrupted one.
    db::Statement row =
        select_runs(reader, "WHERE status IN ('running', 'interrupted') ORDER BY created_at DESC LIMIT 1");
    return row.step() ? std::optional(read_run(row)) : std::nullopt;
  });
}

void record_squad_agent_run(db::DbState& database, const std::string& id, const std::string& squad_run_id,
                            const std::string& role, double cost, std::int64_t tokens, const std::string& status) {
  database.writer.with([&](db::Connection& writer) {
    writer.execute(
        "INSERT INTO squad_agent_runs (id, squad_run_id, role, cost, tokens, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT(id) DO UPDATE SET squad_run_id = excluded.squad_run_id, role = excluded.role, "
        "cost = excluded.cost, tokens = excluded.tokens, status = excluded.status",
        id, squad_run_id, role, cost, tokens, status);
  });
}

// Recording a member again keeps its row and therefore its rowid, so its place in this list does
// not change.
std::vector<SquadAgentRun> list_squad_agent_runs(db::DbState& database, const std::string& squad_run_id) {
  return database.reader.with([&](db::Connection& reader) {
    return reader
        .query(
            "SELECT id, squad_run_id, role, cost, tokens, status, COALESCE(created_at, '') FROM squad_agent_runs "
            "WHERE squad_run_id = ?1 ORDER BY rowid ASC",
            squad_run_id)
        .map_rows(read_agent_run);
  });
}

SquadRun find_squad_run(db::Connection& reader, const std::string& id) {
  // Only stepping and reading are inside the try below. A failure there takes the place of the
  // default reason, so a missing run and an unreadable one give the same prefix with different
  // endings.
  db::Statement row = select_runs(reader, "WHERE id = ?1", id);
  std::string reason = "Query returned no rows";
  try {
    if (row.step()) return read_run(row);
  } catch (const Error& failure) {
    reason = failure.text();
  }
  throw Error("Squad run not found: " + reason);
}

}  // namespace velmora::squads
