#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "db/disk_reserve.hpp"
#include "db/sqlite.hpp"

namespace velmora::db {

/// Writes that wait for the writer connection, in the order they were asked for.
struct LaterWrites {
  /// Lets the thread that writes them finish while the connections are still open.
  ~LaterWrites() {
    std::unique_lock lock(mutex);
    drained.wait(lock, [&] { return !draining; });
  }

  std::mutex mutex;
  std::condition_variable drained;
  std::vector<std::function<void(Connection&)>> queue;
  bool draining = false;
};

/// Writes that failed for a full disk and are to be made once there is room again.
struct WaitingForRoom {
  std::mutex mutex;
  std::vector<std::function<void(Connection&)>> writes;
};

/// The two connections that the whole process shares. With write-ahead logging, a listing on the query-only `reader`
/// never waits for a write in progress.
struct DbState {
  /// First, so that it outlives the writes it copies. Nothing when its connection could not be opened: the writer then
  /// copies the log itself, as SQLite does.
  std::unique_ptr<Checkpointer> checkpointer;
  Guarded<Connection> writer;
  Guarded<Connection> reader;
  /// For whole task logs.
  Guarded<Connection> log_reader;
  LaterWrites later;
  /// Given up on the writer's first failure for a full disk. Null for a state made without open_database().
  std::unique_ptr<DiskReserve> reserve;
  WaitingForRoom waiting;
};

/// For a write whose value the process already holds, such as a setting, asked for on the window's thread: it runs at
/// once when the writer is free, and otherwise after the writes that wait for it, on a thread of its own, so that the
/// window never waits for a long transaction such as an index run. Its failure is passed over.
void write_soon(DbState& state, std::function<void(Connection&)> write);

/// For a write whose failure for a full disk must not lose it, such as a task's final status: it is made once the
/// disk has room again, after the writes that wait for the writer.
void write_when_there_is_room(DbState& state, std::function<void(Connection&)> write);

/// For writes that come in bulk, such as a task's output: false from the reserve's give-up until the disk has room
/// again, so that what the reserve gave back stays for a purge, a final status and the like.
bool has_room_for_bulk_writes(DbState& state);

/// While one lives, the writes of its thread are bulk writes, whose failure for a full disk leaves the reserve alone:
/// they would only use it up.
class BulkWrites {
 public:
  BulkWrites();
  BulkWrites(const BulkWrites&) = delete;
  ~BulkWrites();
};

/// Before work that needs room on a full disk, such as a purge: gives up the reserve.
void make_room(DbState& state);

/// After work that may have freed room: makes the reserve again when there is, and then the writes that waited.
void room_may_be_back(DbState& state);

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
