#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "db/sqlite.hpp"

namespace velmora::db {

/// The two connections that the whole process shares. With write-ahead logging, a listing on the query-only `reader`
/// never waits for a write in progress.
struct DbState {
  Guarded<Connection> writer;
  Guarded<Connection> reader;
};

/// Opens `velmora.db` in `directory`, creating or upgrading it; marks squad runs that an earlier process left running
/// as interrupted and drops expired history. Throws Error.
std::unique_ptr<DbState> open_database(const std::string& directory);

/// Nothing when the key is absent or cannot be read.
std::optional<std::string> read_setting(Connection& connection, std::string_view key);

void write_setting(Connection& connection, std::string_view key, std::string_view value);

/// The project folders that saved agents, squad runs and tasks name; empty when they cannot be read.
std::vector<std::string> list_work_folders(Connection& connection);

/// Remembers a folder in which a task runs, so that a start after a crash visits it whatever else is saved.
void remember_task_folder(Connection& writer, std::string_view folder);

}  // namespace velmora::db
