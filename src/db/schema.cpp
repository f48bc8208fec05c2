/*
 * Creates the tables, vacuum mode, added columns and indexes that the database needs, and can run
 * again on a file that already has them. prepare_schema() goes in a fixed order: tables, vacuum
 * mode, migrations, indexes. Progress through the migrations is kept in the file's user_version,
 * while a failure to change the vacuum mode is ignored and tried again on the next run.
 */
#include "db/schema.hpp"

#include "base/text.hpp"

namespace velmora::db {
namespace {

// IF NOT EXISTS leaves an existing table as it is, so a column added here reaches older files only
// through an entry in kMigrations as well.
constexpr const char* kTables = R"(
CREATE TABLE IF NOT EXISTS active_agents (
  id TEXT PRIMARY KEY,
  role TEXT NOT NULL,
  folder TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'working'
);
CREATE TABLE IF NOT EXISTS task_logs (
  id TEXT,
  log_chunk TEXT,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS chat_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  timestamp DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE VIRTUAL TABLE IF NOT EXISTS file_index USING fts5(path, content);
CREATE TABLE IF NOT EXISTS squad_runs (
  id TEXT PRIMARY KEY,
  briefing TEXT NOT NULL,
  squad_name TEXT NOT NULL,
  branch_name TEXT NOT NULL,
  folder TEXT NOT NULL,
  total_cost REAL NOT NULL DEFAULT 0.0,
  total_tokens INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'running',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS squad_agent_runs (
  id TEXT PRIMARY KEY,
  squad_run_id TEXT NOT NULL,
  role TEXT NOT NULL,
  cost REAL NOT NULL DEFAULT 0.0,
  tokens INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'completed',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (squad_run_id) REFERENCES squad_runs(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS task_folders (
  folder TEXT PRIMARY KEY
);
)";

// The suffix index holds what follows the first colon: 'ab:7' gives '7'. Without a colon instr()
// is 0 and substr() starts at 1, so the whole id is indexed. SQLite uses it only for queries with
// the same expression.
constexpr const char* kIndexes = R"(
CREATE INDEX IF NOT EXISTS idx_task_logs_id ON task_logs(id);
CREATE INDEX IF NOT EXISTS idx_task_logs_suffix ON task_logs(substr(id, instr(id, ':') + 1));
CREATE INDEX IF NOT EXISTS idx_task_logs_created ON task_logs(created_at);
CREATE INDEX IF NOT EXISTS idx_squad_agent_runs_squad ON squad_agent_runs(squad_run_id);
CREATE INDEX IF NOT EXISTS idx_squad_agent_runs_created ON squad_agent_runs(created_at);
CREATE INDEX IF NOT EXISTS idx_squad_runs_metrics ON squad_runs(status, total_cost, total_tokens);
CREATE INDEX IF NOT EXISTS idx_squad_agent_runs_metrics ON squad_agent_runs(status, role, cost, tokens);
CREATE INDEX IF NOT EXISTS idx_squad_runs_created ON squad_runs(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_squad_runs_active ON squad_runs(created_at DESC) WHERE status = 'running';
CREATE INDEX IF NOT EXISTS idx_chat_messages_timestamp ON chat_messages(timestamp);
)";

/// Gives a table of an earlier release a column that new files have from the start.
struct Migration {
  std::int64_t version;
  const char* table;
  const char* column;
  const char* add_column;
};

// Keep the versions ascending: each step stores its own number as the file's version, so a lower
// one placed later would set it back. SQLite refuses to add a column with CURRENT_TIMESTAMP as its
// default to a table with rows, hence the separate UPDATE; old logs thus count their age from the
// migration.
constexpr Migration kMigrations[] = {
    {1, "active_agents", "status", "ALTER TABLE active_agents ADD COLUMN status TEXT NOT NULL DEFAULT 'working'"},
    {2, "task_logs", "created_at",
     "ALTER TABLE task_logs ADD COLUMN created_at DATETIME;"
     "UPDATE task_logs SET created_at = CURRENT_TIMESTAMP WHERE created_at IS NULL"},
};

/// 0 when it cannot be read.
std::int64_t read_pragma(Connection& connection, const char* name) {
  const auto value = unless_error([&] {
    Statement row = connection.prepare(concat("PRAGMA ", name));
    return row.step() ? row.integer(0) : 0;
  });
  // For user_version, 0 means that each migration is looked at again, which the column check in
  // run_migrations() makes harmless.
  return value.value_or(0);
}

/// An older file has to be rebuilt once for the mode to take effect.
void ensure_incremental_vacuum(Connection& writer) {
  // The number SQLite reports for INCREMENTAL. Without this mode the incremental_vacuum after a
  // prune gives no pages back.
  constexpr std::int64_t kIncremental = 2;
  if (read_pragma(writer, "auto_vacuum") != kIncremental) writer.try_batch("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;");
}

void run_migrations(Connection& writer) {
  const std::int64_t version = read_pragma(writer, "user_version");
  for (const Migration& migration : kMigrations) {
    // The version is read once, before the loop. At 1 the first entry is skipped and the second
    // runs, leaving 2.
    if (version >= migration.version) continue;
    // The column and the new version commit together, so a failure between them leaves neither and
    // the step is repeated at the next start.
    Transaction transaction(writer);
    // Column 1 of table_info is the column's name. A new file has version 0 but already holds the
    // columns from kTables, and adding one twice would fail; there only the version moves.
    const auto columns = writer.prepare(concat("PRAGMA table_info(", migration.table, ")")).readable_texts(1);
    if (!is_one_of(migration.column, columns)) writer.execute_batch(migration.add_column);
    writer.execute("PRAGMA user_version = " + std::to_string(migration.version));
    transaction.commit();
  }
}

}  // namespace

void prepare_schema(Connection& writer) {
  writer.execute_batch(kTables);
  ensure_incremental_vacuum(writer);
  run_migrations(writer);
  writer.execute_batch(kIndexes);  // last: one of them names a migrated column
}

}  // namespace velmora::db
