#include "db/database.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <thread>
#include <utility>

#include "base/directories.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "db/retention.hpp"
#include "db/schema.hpp"

namespace velmora::db {
namespace {

/// Each on its own: they only tune the connection, and one that fails (the switch to write-ahead logging, on a full
/// disk) must not keep the user from the data.
constexpr const char* kConnectionSettings[] = {
    "PRAGMA journal_mode = WAL", "PRAGMA busy_timeout = 5000", "PRAGMA synchronous = NORMAL",
    "PRAGMA foreign_keys = ON",  "PRAGMA cache_size = -64000", "PRAGMA temp_store = MEMORY",
};

/// Room on the disk that the application keeps for itself: on a disk that something else has filled, giving it back
/// is what lets the database open, so that the user can read it and free space with its own purge.
constexpr const char* kReserveName = "velmora.reserve";
constexpr off_t kReserveBytes = 8 << 20;

void tune(Connection& connection) {
  for (const char* setting : kConnectionSettings) connection.try_batch(setting);
}

/// Only where the disk has ample room besides: the reserve must never be what fills it.
void keep_reserve(const std::string& directory) {
  const std::string path = join_path(directory, kReserveName);
  if (path_exists(path)) return;
  struct statvfs disk {};
  if (::statvfs(system_path(directory), &disk) != 0 ||
      static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < 4ULL * kReserveBytes) {
    return;
  }
  unless_error([&] {
    const UniqueFd file = open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (::posix_fallocate(file.get(), 0, kReserveBytes) != 0) throw OsError(ENOSPC);
  });
}

/// Answers whether there was a reserve to give back.
bool release_reserve(const std::string& directory) {
  return ::unlink(system_path(join_path(directory, kReserveName))) == 0;
}

/// The file holds chats, prompts and indexed source, so only its owner may read it. SQLite would create it 0644, and
/// gives its log files the mode of the database. A failure here shows when the connection is opened.
void create_private_file(const std::string& directory, const std::string& path) {
  unless_error([&] {
    create_private_directories(directory);
    open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  });
}

Connection open_writer(const std::string& path) {
  Connection writer(path);
  // First, because switching to write-ahead logging writes a new file's header, which fixes its vacuum mode.
  writer.try_batch("PRAGMA auto_vacuum = INCREMENTAL");
  tune(writer);
  prepare_schema(writer);
  writer.try_batch("UPDATE squad_runs SET status = 'interrupted' WHERE status = 'running'");
  unless_error([&] { prune_by_age(writer, kDefaultRetentionDays); });
  return writer;
}

Connection open_reader(const std::string& path) {
  Connection reader(path);
  tune(reader);
  reader.execute_batch("PRAGMA query_only = ON");
  return reader;
}

}  // namespace

void write_soon(DbState& state, std::function<void(Connection&)> write) {
  LaterWrites& later = state.later;
  {
    const std::lock_guard lock(later.mutex);
    if (!later.draining && state.writer.try_with_if_free(write)) return;
    later.queue.push_back(std::move(write));
    if (std::exchange(later.draining, true)) return;
  }
  // The state outlives every background task.
  std::thread([&state, &later] {
    while (true) {
      std::vector<std::function<void(Connection&)>> writes;
      {
        const std::lock_guard lock(later.mutex);
        if (later.queue.empty()) {
          later.draining = false;
          later.drained.notify_all();
          return;
        }
        writes.swap(later.queue);
      }
      state.writer.try_with([&](Connection& writer) {
        for (const auto& each : writes) unless_error([&] { each(writer); });
      });
    }
  }).detach();
}

std::unique_ptr<DbState> open_database(const std::string& directory) {
  const std::string path = join_path(directory, "velmora.db");
  const auto open = [&] {
    create_private_file(directory, path);
    auto state = std::unique_ptr<DbState>(new DbState{nullptr, Guarded(open_writer(path)), Guarded(open_reader(path))});
    if (auto checkpointer = unless_error([&] { return std::make_unique<Checkpointer>(path); })) {
      state->checkpointer = std::move(*checkpointer);
      state->writer.with([&](Connection& writer) { state->checkpointer->watch(writer); });
    }
    return state;
  };
  std::unique_ptr<DbState> state;
  try {
    state = open();
  } catch (const Error&) {
    if (!release_reserve(directory)) throw;
    state = open();
    return state;
  }
  keep_reserve(directory);
  return state;
}

std::optional<std::string> read_setting(Connection& connection, std::string_view key) {
  std::optional<std::string> value;
  unless_error([&] {
    Statement row = connection.query("SELECT value FROM app_settings WHERE key = ?1", key);
    if (row.step()) value = row.try_text(0);
  });
  return value;
}

void write_setting(Connection& connection, std::string_view key, std::string_view value) {
  connection.execute(
      "INSERT INTO app_settings (key, value) VALUES (?1, ?2)\n"
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
}

std::vector<std::string> list_work_folders(Connection& connection) {
  return connection.readable_texts(
      "SELECT DISTINCT folder FROM active_agents UNION SELECT DISTINCT folder FROM squad_runs "
      "UNION SELECT folder FROM task_folders");
}

void remember_task_folder(Connection& writer, std::string_view folder) {
  writer.execute("INSERT OR IGNORE INTO task_folders (folder) VALUES (?1)", folder);
}

}  // namespace velmora::db
