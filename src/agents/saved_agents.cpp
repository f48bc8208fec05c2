/*
 * Stores the agents that the user interface saves, together with their status, and removes them
 * along with their task logs. Changes go through the writer connection and lookups through the
 * reader, each under its own guard.
 */
#include "agents/saved_agents.hpp"

namespace velmora::agents {

void save_agent(db::DbState& database, const std::string& id, const std::string& role, const std::string& folder) {
  database.writer.with([&](db::Connection& writer) {
    // Saving an existing id updates its role and folder. An 'interrupted' agent becomes 'working'
    // again, while a 'done' one stays 'done'.
    writer.execute(
        "INSERT INTO active_agents (id, role, folder, status) VALUES (?1, ?2, ?3, 'working') "
        "ON CONFLICT(id) DO UPDATE SET role = excluded.role, folder = excluded.folder, "
        // A task that has ended is not working again: the next start would take it for one that a kill interrupted.
        "status = CASE WHEN active_agents.status IN ('done', 'failed') THEN active_agents.status ELSE 'working' END",
        id, role, folder);
  });
}

void remove_agent(db::DbState& database, const std::string& id) {
  database.writer.with([&](db::Connection& writer) {
    // One transaction, so that an agent does not disappear while its logs stay behind.
    db::Transaction transaction(writer);
    writer.execute("DELETE FROM active_agents WHERE id = ?1", id);
    // For "squad:t1" the colon is at 6 and the text from 7 on is "t1". Without a colon instr gives
    // 0 and the whole id is compared; the first condition covers an id that contains a colon
    // itself.
    writer.execute("DELETE FROM task_logs WHERE id = ?1 OR substr(id, instr(id, ':') + 1) = ?1", id);
    transaction.commit();
  });
}

void clear_all_agents(db::DbState& database) {
  database.writer.with([](db::Connection& writer) {
    db::Transaction transaction(writer);
    // A squad task logs under "<squad branch>:<task id>"; the logs of a recorded run stay for its report.
    writer.execute(
        "DELETE FROM task_logs WHERE (id IN (SELECT id FROM active_agents) "
        "OR substr(id, instr(id, ':') + 1) IN (SELECT id FROM active_agents)) "
        "AND NOT (instr(id, ':') > 0 AND substr(id, 1, instr(id, ':') - 1) IN "
        "(SELECT branch_name FROM squad_runs UNION SELECT id FROM squad_runs))");
    writer.execute("DELETE FROM active_agents");
    transaction.commit();
  });
}

std::vector<SavedAgent> get_saved_agents(db::DbState& database) {
  return database.reader.with([](db::Connection& reader) {
    // The columns follow the order of SavedAgent's fields. The query sets no sort order, so
    // callers cannot count on one.
    return reader.query("SELECT id, role, folder, status FROM active_agents").map_rows([](const db::Statement& row) {
      return SavedAgent{row.text(0), row.text(1), row.text(2), row.text(3)};
    });
  });
}

std::optional<std::string> lookup_agent_role(db::DbState& database, const std::string& id) {
  const auto role = database.reader.try_with([&](db::Connection& reader) {
    db::Statement row = reader.query("SELECT role FROM active_agents WHERE id = ?1", id);
    return row.step() ? row.try_text(0) : std::nullopt;
  });
  // Joins two kinds of nothing: the outer value is missing when the reader is poisoned, the inner
  // one when there is no such agent or its role is NULL.
  return role.value_or(std::nullopt);
}

void set_agent_status(db::DbState& database, const std::string& id, std::string_view status) {
  database.writer.with([&](db::Connection& writer) {
    // An id that is not saved matches no row and changes nothing.
    writer.execute("UPDATE active_agents SET status = ?1 WHERE id = ?2", status, id);
  });
}

void mark_working_agents_interrupted(db::Connection& writer) {
  // Takes the connection itself rather than the guarded database, so it does no locking of its
  // own. Agents marked 'done' or 'failed' keep their status.
  writer.try_batch("UPDATE active_agents SET status = 'interrupted' WHERE status = 'working'");
}

}  // namespace velmora::agents
