#pragma once

#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

/// A thin owner of SQLite's handles. Every failure throws Error with SQLite's own text.
namespace velmora::db {

/// A failure because the disk is full.
class DiskFull : public Error {
 public:
  using Error::Error;
};

/// What a connection does when SQLite finds the disk full, before the failure is thrown. Shared by the connection and
/// its statements.
struct DiskWatch {
  std::function<void()> on_full;
};

class Statement {
 public:
  /// Starts the statement afresh with the values as ?1, ?2, ...
  template <class... Values>
  Statement& bind(const Values&... values) {
    reset();
    [[maybe_unused]] int position = 0;
    (bind_value(++position, values), ...);
    return *this;
  }

  /// Moves to the next row; false after the last.
  bool step();

  /// Runs to the end; answers the number of rows changed.
  std::uint64_t run();

  /// The current row's columns, from 0. They throw when the value is NULL or of another type.
  std::string text(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;

  /// The column, when it is valid UTF-8 text.
  std::optional<std::string> try_text(int column) const;
  /// As try_text(), valid until the next step.
  std::optional<std::string_view> try_text_view(int column) const;
  bool is_null(int column) const;
  int column_count() const;

  /// Every remaining row, as `read(*this)` gives it.
  template <class Read>
  auto map_rows(Read read) {
    std::vector<decltype(read(*this))> rows;
    while (step()) rows.push_back(read(*this));
    return rows;
  }

  /// map_rows() that never fails: it skips the rows that `read` refuses and ends at an error.
  template <class Read>
  auto readable_rows(Read read) {
    std::vector<decltype(read(*this))> rows;
    while (unless_error([&] { return step(); }).value_or(false)) unless_error([&] { rows.push_back(read(*this)); });
    return rows;
  }

  /// One column of every remaining row. Never fails: it skips values that are not text and ends at an error.
  std::vector<std::string> readable_texts(int column = 0);

 private:
  friend class Connection;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };

  Statement(sqlite3_stmt* statement, std::shared_ptr<const DiskWatch> watch)
      : handle_(statement), watch_(std::move(watch)) {}

  void reset();
  void bind_value(int position, std::string_view text);
  void bind_value(int position, double number);
  void bind_value(int position, std::integral auto number) { bind_integer(position, number); }
  void bind_integer(int position, std::int64_t number);
  void check(int result) const;
  [[noreturn]] void refuse_column(int column) const;

  std::unique_ptr<sqlite3_stmt, Finalize> handle_;
  std::shared_ptr<const DiskWatch> watch_;
};

/// One connection, used by one thread at a time.
class Connection {
 public:
  /// Opens the file read-write, creating it when it is missing. The write-ahead log and its index stay beside the file
  /// when the last connection closes, so that the next one can read on a disk that has filled up meanwhile.
  explicit Connection(const std::string& path);

  /// From now on `on_full` runs each time a statement fails because the disk is full, before that is thrown as
  /// DiskFull. Set it before the connection is shared.
  void watch_disk(std::function<void()> on_full);

  Statement prepare(std::string_view sql);

  /// The statement with its values bound, ready for step().
  template <class... Values>
  Statement query(std::string_view sql, const Values&... values) {
    Statement statement = prepare(sql);
    statement.bind(values...);
    return statement;
  }

  /// Runs one statement; answers the number of rows changed.
  template <class... Values>
  std::uint64_t execute(std::string_view sql, const Values&... values) {
    return query(sql, values...).run();
  }

  /// execute() for a statement that runs again and again, such as the insert of a task's output: it is compiled once
  /// and kept with the connection.
  template <class... Values>
  std::uint64_t execute_kept(std::string_view sql, const Values&... values) {
    Statement& statement = kept(sql);
    statement.bind(values...);
    const std::uint64_t changes = statement.run();
    statement.reset();
    return changes;
  }

  /// The first column of a query whose failure only means that nothing is known.
  template <class... Values>
  std::vector<std::string> readable_texts(std::string_view sql, const Values&... values) {
    return unless_error([&] { return query(sql, values...).readable_texts(); }).value_or(std::vector<std::string>());
  }

  /// Runs several statements without parameters.
  void execute_batch(const char* sql);

  /// For maintenance, whose failure never stops anything.
  void try_batch(const char* sql) noexcept;

 private:
  friend class Transaction;
  friend class Checkpointer;
  struct Close {
    void operator()(sqlite3* connection) const;
  };

  Statement& kept(std::string_view sql);

  std::unique_ptr<sqlite3, Close> handle_;
  std::shared_ptr<DiskWatch> watch_ = std::make_shared<DiskWatch>();
  /// After the handle, so that they are finalized before it is closed.
  std::map<std::string, Statement, std::less<>> kept_;
};

/// Statements that apply together: rolled back unless commit() succeeds.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  Transaction(const Transaction&) = delete;
  ~Transaction();

  void commit();

  /// False after commit(), and after a failure on which SQLite rolls back by itself, such as a full disk.
  bool is_open() const;

 private:
  Connection& connection_;
};

/// Copies the write-ahead log back into the database on a thread of its own, with a connection of its own. A commit
/// that fills the log would otherwise do it itself, and a log writer that stores a fast agent's output would spend most
/// of its time there, syncing the disk while the agent waits.
class Checkpointer {
 public:
  /// Opens the database at `path`, which the writer's log belongs to. Throws Error.
  explicit Checkpointer(const std::string& path);
  Checkpointer(const Checkpointer&) = delete;
  /// Finishes a copy under way. The connections it watches must be closed first.
  ~Checkpointer();

  /// From now on a commit on `writer` that leaves the log at 1000 pages or more wakes this thread instead of copying.
  /// `after_commit` runs on the committing thread after each commit.
  void watch(
      Connection& writer, std::function<void()> after_commit = [] {});

 private:
  static int on_commit(void* self, sqlite3* connection, const char* database, int pages);
  void run();

  Connection connection_;
  /// Held by whichever copy is under way, this thread's or a writer's.
  std::mutex copying_;
  std::function<void()> after_commit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora::db
