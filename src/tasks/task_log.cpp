#include "tasks/task_log.hpp"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "tasks/redaction.hpp"

namespace velmora::tasks {
namespace {

constexpr std::size_t kBatchBytes = 4096;

/// Before the one retry of a batch that could not be stored.
constexpr std::chrono::milliseconds kRetryPause(100);

/// Gathers whole chunks. The agent's text streams in pieces of a few characters and each batch is redacted on its own,
/// so a full batch stays open, for at most another batch's worth, while it may end in the middle of a secret.
class Batch {
 public:
  void add(std::string_view chunk) {
    if (missing_bytes() == 0) overrun_ += chunk.size();
    bytes_ += chunk;
  }

  std::size_t missing_bytes() const { return bytes_.size() > kBatchBytes ? 0 : kBatchBytes + 1 - bytes_.size(); }

  bool is_due() const { return missing_bytes() == 0 && (overrun_ > kBatchBytes || !may_end_inside_secret(bytes_)); }

  /// Whether a batch that has waited long enough may be stored; a credential that is still coming in waits for its end.
  bool may_close_early() const { return !bytes_.empty() && !may_end_inside_secret(bytes_); }

  bool is_empty() const { return bytes_.empty(); }

  /// For a line that must come before what is gathered.
  void put_first(std::string_view line) { bytes_.insert(0, line); }

  /// A character that is cut short stays for the next batch.
  std::string take() {
    overrun_ = 0;
    return decode_utf8_stream(bytes_);
  }

 private:
  std::string bytes_;
  std::size_t overrun_ = 0;
};

/// Stores a batch, trying once more after a failure. Answers the error that made it give up. Blocks.
std::optional<std::string> store_batch(ipc::AppHandle& app, const std::string& log_id, const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::optional<std::string> failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kRetryPause);
    try {
      store_task_log_chunk(app, log_id, text);
      return std::nullopt;
    } catch (const Error& error) {
      failure = error.text();
    }
  }
  return failure;
}

/// The pane learns at once that the log lacks a part; the log itself, with the next batch that can be stored. Blocks.
void store_or_report(ipc::AppHandle& app, const std::string& task_id, const std::string& log_id, Batch& batch) {
  std::string text = batch.take();
  const auto failure = store_batch(app, log_id, text);
  if (!failure) return;
  const std::string line = concat("\n[VELMORA LOG ERROR] ", std::to_string(text.size()),
                                  " bytes da saída não puderam ser gravados no log: ", *failure, "\n");
  app.host().emit_output("task-output", task_id, line);
  batch.put_first(line);
}

rt::Task<> store_on_pool(ipc::AppHandle& app, const std::string& task_id, const std::string& log_id, Batch& batch) {
  co_await rt::run_blocking([&] { store_or_report(app, task_id, log_id, batch); });
}

/// Stores the batch, and then each batch that the chunks already waiting complete, one at a time, on the same thread
/// of the blocking pool: a fast agent's output goes to the database without a hand-off between two batches.
rt::Task<> store_due_batches(ipc::AppHandle& app, const std::string& task_id, const std::string& log_id, Batch& batch,
                             rt::Receiver& chunks) {
  co_await rt::run_blocking([&] {
    do {
      store_or_report(app, task_id, log_id, batch);
      while (!batch.is_due()) {
        std::optional<std::string> chunk = chunks.try_receive();
        if (!chunk) break;
        batch.add(*chunk);
      }
    } while (batch.is_due());
  });
}

/// The rows of a log, oldest or newest first, and the bytes they hold.
struct RowsQuery {
  std::string_view oldest_first;
  std::string_view newest_first;
  std::string_view total_bytes;
};

constexpr RowsQuery kRowsOfId{"SELECT log_chunk FROM task_logs WHERE id = ?1 ORDER BY rowid ASC",
                              "SELECT log_chunk FROM task_logs WHERE id = ?1 ORDER BY rowid DESC",
                              "SELECT coalesce(sum(length(CAST(log_chunk AS BLOB))), 0) FROM task_logs WHERE id = ?1"};
/// A squad task's log under its bare task id.
constexpr RowsQuery kRowsOfBareId{
    "SELECT log_chunk FROM task_logs WHERE substr(id, instr(id, ':') + 1) = ?1 ORDER BY rowid ASC",
    "SELECT log_chunk FROM task_logs WHERE substr(id, instr(id, ':') + 1) = ?1 ORDER BY rowid DESC",
    "SELECT coalesce(sum(length(CAST(log_chunk AS BLOB))), 0) FROM task_logs WHERE substr(id, instr(id, ':') + 1) = "
    "?1"};

/// Steps to the next row, and ends the reading at a failure as at the last row.
bool next_row(db::Statement& rows) {
  return unless_error([&] { return rows.step(); }).value_or(false);
}

/// The chunks that can be read as text, oldest first, in one text, whose room is made once: growing it would cost
/// more than counting the bytes first.
std::string read_all(db::Connection& reader, const RowsQuery& query, const std::string& id) {
  std::string log;
  db::Statement total = reader.query(query.total_bytes, id);
  if (next_row(total)) log.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, total.integer(0))));
  db::Statement rows = reader.query(query.oldest_first, id);
  while (next_row(rows)) {
    if (std::optional<std::string_view> chunk = rows.try_text_view(0)) log += *chunk;
  }
  return log;
}

std::size_t count_characters(std::string_view text) {
  return std::ranges::count_if(text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
}

/// The text without its first `count` characters.
std::string_view drop_characters(std::string_view text, std::size_t count) {
  std::size_t start = 0;
  while (count-- > 0 && start < text.size()) next_character(text, start);
  return text.substr(start);
}

/// The last `tail` characters of what read_all() would answer, reading the rows newest first and only as many as those
/// characters lie in.
std::string read_tail(db::Connection& reader, const RowsQuery& query, const std::string& id, std::uint64_t tail) {
  db::Statement rows = reader.query(query.newest_first, id);
  std::vector<std::string> newest_first;
  std::uint64_t characters = 0;
  while (characters < tail && next_row(rows)) {
    std::optional<std::string> chunk = rows.try_text(0);
    if (!chunk) continue;
    characters += count_characters(*chunk);
    newest_first.push_back(std::move(*chunk));
  }
  std::string log;
  for (auto chunk = newest_first.rbegin(); chunk != newest_first.rend(); ++chunk) {
    log += chunk == newest_first.rbegin() && characters > tail ? drop_characters(*chunk, characters - tail) : *chunk;
  }
  return log;
}

}  // namespace

void store_task_log_chunk(ipc::AppHandle& app, const std::string& log_id, std::string chunk) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) return;
  // The last room on a full disk is for the history's purge and the task's final status, not for more output.
  if (!db::has_room_for_bulk_writes(*database)) throw db::DiskFull("database or disk is full");
  const std::string redacted = redact_secrets(std::move(chunk));
  const db::BulkWrites bulk;
  database->writer.with([&](db::Connection& writer) {
    writer.execute_kept("INSERT INTO task_logs (id, log_chunk, created_at) VALUES (?1, ?2, CURRENT_TIMESTAMP)", log_id,
                        redacted);
  });
}

// Output waits at most `flush_delay` for more before it is stored all the same, so that a crash loses no more.
rt::Task<> write_task_logs(ipc::AppHandle& app, std::string task_id, std::string log_id, rt::Receiver chunks,
                           std::chrono::milliseconds flush_delay) {
  Batch batch;
  rt::Signal flush_due;
  while (true) {
    // The first chunk of a batch wakes the writer, which then sets the time by which the batch is stored.
    const std::size_t wanted = batch.is_empty() ? 0 : batch.missing_bytes();
    const rt::Receiver::Arrival arrival = co_await chunks.receive_before(flush_due, wanted);
    if (arrival.closed) break;
    if (!arrival.chunk) {
      if (batch.may_close_early()) co_await store_on_pool(app, task_id, log_id, batch);
      flush_due = batch.is_empty() ? rt::Signal() : rt::after(flush_delay);
      continue;
    }
    const bool first = batch.is_empty();
    batch.add(*arrival.chunk);
    if (batch.is_due()) {
      co_await store_due_batches(app, task_id, log_id, batch, chunks);
      flush_due = batch.is_empty() ? rt::Signal() : rt::after(flush_delay);
    } else if (first) {
      flush_due = rt::after(flush_delay);
    }
  }
  co_await store_on_pool(app, task_id, log_id, batch);
}

std::string get_task_logs(db::DbState& database, const std::string& id, std::optional<std::uint64_t> tail) {
  Guarded<db::Connection>& connection = tail ? database.reader : database.log_reader;
  return connection.with([&](db::Connection& reader) {
    const auto gather = [&](const RowsQuery& query) {
      return tail ? read_tail(reader, query, id, *tail) : read_all(reader, query, id);
    };
    std::string log = gather(kRowsOfId);
    if (!log.empty()) return log;
    return gather(kRowsOfBareId);
  });
}

namespace {

/// About this much of a log goes in each piece.
constexpr std::size_t kPieceBytes = 1 << 20;

/// Appends the rows of the log under `id` after row `after`, about a piece's worth. Answers the last row read.
std::int64_t read_piece(db::Connection& reader, const std::string& id, std::int64_t after, std::string& text) {
  db::Statement rows =
      reader.query("SELECT rowid, log_chunk FROM task_logs WHERE id = ?1 AND rowid > ?2 ORDER BY rowid ASC", id, after);
  for (std::size_t read = 0; read < kPieceBytes && next_row(rows);) {
    after = rows.integer(0);
    if (std::optional<std::string_view> chunk = rows.try_text_view(1)) {
      text += *chunk;
      read += chunk->size();
    }
  }
  return after;
}

}  // namespace

ipc::LongText read_task_logs(db::DbState& database, const std::string& id, std::optional<std::uint64_t> tail) {
  if (tail) return {.start = get_task_logs(database, id, tail)};
  const auto read = [&database, id](std::int64_t after, std::string& text) {
    return database.log_reader.with([&](db::Connection& reader) { return read_piece(reader, id, after, text); });
  };
  std::string start;
  const std::int64_t after = read(0, start);
  // The rest a piece at a time, each read on its own, so that the reader is never held between two pieces.
  auto rest = [read, after = std::int64_t{after}](std::string& text) mutable {
    const std::int64_t before = std::exchange(after, read(after, text));
    return after != before;
  };
  if (start.empty()) return {.start = get_task_logs(database, id, std::nullopt)};
  return {.start = std::move(start), .rest = std::move(rest)};
}

}  // namespace velmora::tasks
