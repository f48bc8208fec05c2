#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/invoke.hpp"
#include "runtime/channel.hpp"
#include "runtime/task.hpp"

/// A task's output as it is kept in `task_logs`, under the task's id or under "<squad branch>:<task id>".
namespace velmora::tasks {

/// A slow database fills the channel, which slows the agent down instead of losing its output.
inline constexpr std::size_t kLogChannelCapacity = 100;
inline constexpr std::size_t kLogChannelBytes = 64 * 1024;

/// Stores one row, with its secrets redacted. Blocks; throws Error.
void store_task_log_chunk(ipc::AppHandle& app, const std::string& log_id, std::string chunk);

/// Stores the chunks in order, in batches of more than 4096 bytes or of what came within a short time, until the
/// channel closes. A batch that cannot be stored after a second try is lost, and an error line in the task's pane and
/// in its log says so.
rt::Task<> write_task_logs(ipc::AppHandle& app, std::string task_id, std::string log_id, rt::Receiver chunks,
                           std::chrono::milliseconds flush_delay = std::chrono::seconds(1));

/// The whole log, or only its last `tail` characters. A squad task's is also found by its bare task id.
std::string get_task_logs(db::DbState& database, const std::string& id, std::optional<std::uint64_t> tail);

/// As get_task_logs(), for the command: a whole log under the task's own id is read as it is sent, a piece at a time.
ipc::LongText read_task_logs(db::DbState& database, const std::string& id, std::optional<std::uint64_t> tail);

}  // namespace velmora::tasks
