#include "tasks/task_log.hpp"

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "tasks/redaction.hpp"

namespace velmora::tasks {
namespace {

constexpr std::size_t kBatchBytes = 4096;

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

  /// A character that is cut short stays for the next batch.
  std::string take() {
    overrun_ = 0;
    return decode_utf8_stream(bytes_);
  }

 private:
  std::string bytes_;
  std::size_t overrun_ = 0;
};

rt::Task<> store_batch(ipc::AppHandle& app, const std::string& log_id, std::string text) {
  if (text.empty()) co_return;
  co_await rt::run_blocking([&] { unless_error([&] { store_task_log_chunk(app, log_id, std::move(text)); }); });
}

}  // namespace

void store_task_log_chunk(ipc::AppHandle& app, const std::string& log_id, std::string chunk) {
  auto* database = app.try_state<db::DbState>();
  if (database == nullptr) return;
  const std::string redacted = redact_secrets(std::move(chunk));
  database->writer.with([&](db::Connection& writer) {
    writer.execute("INSERT INTO task_logs (id, log_chunk, created_at) VALUES (?1, ?2, CURRENT_TIMESTAMP)", log_id,
                   redacted);
  });
}

rt::Task<> write_task_logs(ipc::AppHandle& app, std::string log_id, rt::Receiver chunks) {
  Batch batch;
  while (const std::optional<std::string> chunk = co_await chunks.receive(batch.missing_bytes())) {
    batch.add(*chunk);
    if (batch.is_due()) co_await store_batch(app, log_id, batch.take());
  }
  co_await store_batch(app, log_id, batch.take());
}

std::string get_task_logs(db::DbState& database, const std::string& id) {
  return database.reader.with([&](db::Connection& reader) {
    const auto gather = [&](std::string_view sql) { return join(reader.query(sql, id).readable_texts(), ""); };
    std::string log = gather("SELECT log_chunk FROM task_logs WHERE id = ?1 ORDER BY rowid ASC");
    if (!log.empty()) return log;
    return gather("SELECT log_chunk FROM task_logs WHERE substr(id, instr(id, ':') + 1) = ?1 ORDER BY rowid ASC");
  });
}

}  // namespace velmora::tasks
