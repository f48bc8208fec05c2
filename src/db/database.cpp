#include "db/database.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <iterator>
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

void tune(Connection& connection) {
  for (const char* setting : kConnectionSettings) connection.try_batch(setting);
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

/// A whole log passes once through many pages: through a small cache of its own it neither fills memory nor takes the
/// reader's pages, and it is read twice as fast.
Connection open_log_reader(const std::string& path) {
  Connection reader = open_reader(path);
  reader.try_batch("PRAGMA cache_size = -2000");
  return reader;
}

/// Makes the queued writes on a thread of its own; the caller has set `draining`.
void drain(DbState& state) {
  LaterWrites& later = state.later;
  // The state outlives every background task.
  std::thread([&state, &later] {
    while (true) {
      std::vector<std::function<void(Connection&)>> due;
      {
        const std::lock_guard lock(later.mutex);
        if (later.queue.empty()) {
          later.draining = false;
          later.drained.notify_all();
          return;
        }
        due.swap(later.queue);
      }
      state.writer.try_with([&](Connection& writer) {
        for (const auto& each : due) unless_error([&] { each(writer); });
      });
    }
  }).detach();
}

/// After the writes that wait for the writer already.
void write_later(DbState& state, std::vector<std::function<void(Connection&)>> writes) {
  {
    const std::lock_guard lock(state.later.mutex);
    std::ranges::move(writes, std::back_inserter(state.later.queue));
    if (std::exchange(state.later.draining, true)) return;
  }
  drain(state);
}

/// The writes that waited for room, once the reserve could be made again. A commit looks at most once a second.
void make_waiting_writes(DbState& state, bool at_once) {
  if (!state.reserve || !state.reserve->renew(at_once)) return;
  std::vector<std::function<void(Connection&)>> writes;
  {
    const std::lock_guard lock(state.waiting.mutex);
    writes.swap(state.waiting.writes);
  }
  if (!writes.empty()) write_later(state, std::move(writes));
}

thread_local bool writes_in_bulk = false;

/// The reserve goes on the writer's first failure for a full disk, but for that of a bulk write, and comes back with
/// the first commit that finds room again.
void watch_the_disk(DbState& state) {
  state.writer.with([&](Connection& writer) {
    writer.watch_disk([reserve = state.reserve.get()] {
      if (!writes_in_bulk) reserve->give_up();
    });
    if (state.checkpointer) state.checkpointer->watch(writer, [&state] { make_waiting_writes(state, false); });
  });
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
  drain(state);
}

void write_when_there_is_room(DbState& state, std::function<void(Connection&)> write) {
  const std::lock_guard lock(state.waiting.mutex);
  state.waiting.writes.push_back(std::move(write));
}

bool has_room_for_bulk_writes(DbState& state) {
  if (!state.reserve || !state.reserve->is_given_up()) return true;
  make_waiting_writes(state, false);
  return !state.reserve->is_given_up();
}

BulkWrites::BulkWrites() { writes_in_bulk = true; }

BulkWrites::~BulkWrites() { writes_in_bulk = false; }

void make_room(DbState& state) {
  if (state.reserve) state.reserve->give_up();
}

void room_may_be_back(DbState& state) { make_waiting_writes(state, true); }

std::unique_ptr<DbState> open_database(const std::string& directory) {
  const std::string path = join_path(directory, "velmora.db");
  auto reserve = std::make_unique<DiskReserve>(directory);
  const auto open = [&] {
    create_private_file(directory, path);
    auto state = std::unique_ptr<DbState>(
        new DbState{nullptr, Guarded(open_writer(path)), Guarded(open_reader(path)), Guarded(open_log_reader(path))});
    if (auto checkpointer = unless_error([&] { return std::make_unique<Checkpointer>(path); })) {
      state->checkpointer = std::move(*checkpointer);
    }
    return state;
  };
  std::unique_ptr<DbState> state;
  try {
    state = open();
  } catch (const Error&) {
    // On a disk that something else has filled, the reserve is what lets the database open.
    if (!reserve->give_up()) throw;
    state = open();
  }
  reserve->make();
  state->reserve = std::move(reserve);
  watch_the_disk(*state);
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
