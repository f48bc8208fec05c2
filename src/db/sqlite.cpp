#include "db/sqlite.hpp"

#include <sqlite3.h>

#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::db {
namespace {

constexpr int kBusyTimeoutMs = 5000;
/// SQLite's own threshold for a checkpoint, in pages of the log.
constexpr int kCheckpointPages = 1000;
/// While a writer never pauses, the copies in the background never catch up with the end of the log, which then grows
/// as long as the writing goes on; from this size on the writer copies the rest itself, as SQLite does, and so the
/// next write starts the log again from its beginning.
constexpr int kWriterCheckpointPages = 4000;

bool is_disk_full(sqlite3* connection) {
  const int code = sqlite3_extended_errcode(connection);
  return (code & 0xff) == SQLITE_FULL || ((code & 0xff) == SQLITE_IOERR && sqlite3_system_errno(connection) == ENOSPC);
}

[[noreturn]] void throw_last_error(sqlite3* connection, const DiskWatch* watch = nullptr) {
  if (!is_disk_full(connection)) throw Error(sqlite3_errmsg(connection));
  std::string text = sqlite3_errmsg(connection);
  if (watch != nullptr && watch->on_full) watch->on_full();
  throw DiskFull(std::move(text));
}

const char* type_name(int type) {
  constexpr const char* kNames[] = {"Integer", "Real", "Text", "Blob", "Null"};
  return kNames[type - SQLITE_INTEGER];
}

}  // namespace

void Statement::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

bool Statement::step() {
  const int result = sqlite3_step(handle_.get());
  if (result != SQLITE_ROW && result != SQLITE_DONE) check(result);
  return result == SQLITE_ROW;
}

std::uint64_t Statement::run() {
  while (step()) {
  }
  return static_cast<std::uint64_t>(sqlite3_changes64(sqlite3_db_handle(handle_.get())));
}

std::string Statement::text(int column) const {
  auto value = try_text(column);
  if (!value) refuse_column(column);
  return std::move(*value);
}

std::int64_t Statement::integer(int column) const {
  if (sqlite3_column_type(handle_.get(), column) != SQLITE_INTEGER) refuse_column(column);
  return sqlite3_column_int64(handle_.get(), column);
}

double Statement::real(int column) const {
  const int type = sqlite3_column_type(handle_.get(), column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) refuse_column(column);
  return sqlite3_column_double(handle_.get(), column);
}

std::optional<std::string> Statement::try_text(int column) const {
  const std::optional<std::string_view> value = try_text_view(column);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::optional<std::string_view> Statement::try_text_view(int column) const {
  if (sqlite3_column_type(handle_.get(), column) != SQLITE_TEXT) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
  const std::string_view value(bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle_.get(), column)));
  if (!is_valid_utf8(value)) return std::nullopt;
  return value;
}

bool Statement::is_null(int column) const { return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL; }

int Statement::column_count() const { return sqlite3_column_count(handle_.get()); }

std::vector<std::string> Statement::readable_texts(int column) {
  std::vector<std::string> texts;
  while (sqlite3_step(handle_.get()) == SQLITE_ROW) {
    if (auto value = try_text(column)) texts.push_back(std::move(*value));
  }
  return texts;
}

void Statement::reset() { sqlite3_reset(handle_.get()); }

void Statement::bind_value(int position, std::string_view text) {
  // A null pointer would bind NULL instead of the empty text.
  check(sqlite3_bind_text64(handle_.get(), position, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}

void Statement::bind_value(int position, double number) { check(sqlite3_bind_double(handle_.get(), position, number)); }

void Statement::bind_integer(int position, std::int64_t number) {
  check(sqlite3_bind_int64(handle_.get(), position, number));
}

void Statement::check(int result) const {
  if (result != SQLITE_OK) throw_last_error(sqlite3_db_handle(handle_.get()), watch_.get());
}

void Statement::refuse_column(int column) const {
  throw Error(concat("Invalid column type ", type_name(sqlite3_column_type(handle_.get(), column)),
                     " at index: ", std::to_string(column), ", name: ", sqlite3_column_name(handle_.get(), column)));
}

void Connection::Close::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

Connection::Connection(const std::string& path) {
  constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(system_path(path), &opened, kFlags, nullptr);
  handle_.reset(opened);
  if (result != SQLITE_OK) throw_last_error(opened);
  sqlite3_busy_timeout(opened, kBusyTimeoutMs);
  // SQLite would delete the log's index, which it must make afresh to read and cannot on a full disk.
  int persist = 1;
  sqlite3_file_control(opened, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
}

void Connection::watch_disk(std::function<void()> on_full) { watch_->on_full = std::move(on_full); }

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle_.get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    throw_last_error(handle_.get(), watch_.get());
  }
  return Statement(statement, watch_);
}

Statement& Connection::kept(std::string_view sql) {
  if (const auto found = kept_.find(sql); found != kept_.end()) return found->second;
  return kept_.emplace(std::string(sql), prepare(sql)).first->second;
}

void Connection::execute_batch(const char* sql) {
  if (sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw_last_error(handle_.get(), watch_.get());
  }
}

void Connection::try_batch(const char* sql) noexcept { sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr); }

Transaction::Transaction(Connection& connection) : connection_(connection) {
  connection_.execute_batch("BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (is_open()) connection_.try_batch("ROLLBACK");
}

void Transaction::commit() { connection_.execute_batch("COMMIT"); }

bool Transaction::is_open() const { return sqlite3_get_autocommit(connection_.handle_.get()) == 0; }

Checkpointer::Checkpointer(const std::string& path) : connection_(path) {
  // A connection learns that the database keeps a write-ahead log when it first reads it.
  connection_.execute_batch("SELECT 1 FROM sqlite_schema LIMIT 1");
  thread_ = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Checkpointer::watch(Connection& writer, std::function<void()> after_commit) {
  after_commit_ = std::move(after_commit);
  sqlite3_wal_hook(writer.handle_.get(), &Checkpointer::on_commit, this);
}

int Checkpointer::on_commit(void* self, sqlite3* connection, const char* database, int pages) {
  auto& checkpointer = *static_cast<Checkpointer*>(self);
  checkpointer.after_commit_();
  if (pages < kCheckpointPages) return SQLITE_OK;
  if (pages >= kWriterCheckpointPages) {
    // After the copy under way, if any: it holds SQLite's own checkpoint lock, which a copy here would not wait for.
    const std::lock_guard copying(checkpointer.copying_);
    sqlite3_wal_checkpoint(connection, database);
    return SQLITE_OK;
  }
  {
    const std::lock_guard lock(checkpointer.mutex_);
    checkpointer.due_ = true;
  }
  checkpointer.wake_.notify_one();
  return SQLITE_OK;
}

void Checkpointer::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return due_ || stopping_; });
    if (stopping_) return;
    due_ = false;
    lock.unlock();
    // A passive copy waits for no reader and no writer: what it cannot copy now, the next one does. Its failure, as
    // a commit's own checkpoint's, is passed over.
    {
      const std::lock_guard copying(copying_);
      sqlite3_wal_checkpoint_v2(connection_.handle_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    lock.lock();
  }
}

}  // namespace velmora::db
