// index_workspace on 5000 files against SQLite alone inserting the same rows in one transaction, and the longest that a
// synchronous command has waited for the writer connection meanwhile.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "base/uuid.hpp"
#include "measure.hpp"
#include "support/test_app.hpp"

namespace velmora::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kRuns = 3;
constexpr int kFiles = 5000;

struct File {
  std::string path;
  std::string content;
};

/// About 5 KB on average. As in real code, a few words are very common and most are rare.
std::string random_source(std::mt19937& random) {
  std::string text;
  // Between 10 and 309 lines a file.
  for (auto lines = 10 + random() % 300; lines > 0; --lines) {
    // The number after "call" is drawn below a bound that is itself random, from 1 to 50,000, so
    // low numbers turn up far more often than high ones: call3 fits under nearly every bound,
    // call49000 only under the few above it.
    text += concat("  let value", std::to_string(random() % 100), " = call",
                   std::to_string(random() % (1 + random() % 50'000)), "(self);\n");
  }
  return text;
}

// Writes the tree to disk and also returns it, so that the plain insert has its rows without
// reading a file. The fixed seed starts each run of the program from the same random sequence.
std::vector<File> write_project(const test::Sandbox& sandbox) {
  std::mt19937 random(1);
  std::vector<File> files;
  for (int i = 0; i < kFiles; ++i) {
    std::string content = random_source(random);
    // The file must be written before its content is moved into the list. There are 25 files to a
    // folder: file 24 is in module0, file 25 in module1.
    std::string path =
        sandbox.write(concat("project/module", std::to_string(i / 25), "/file", std::to_string(i), ".ts"), content);
    files.push_back({std::move(path), std::move(content)});
  }
  return files;
}

/// The peer: the bare C interface on a fresh database with the application's settings, the rows already in memory.
double plain_insert_seconds(const std::string& database_path, const std::vector<File>& files) {
  sqlite3* database = nullptr;
  // Holds the handle by reference, because sqlite3_open fills it in only later. A finished insert
  // answers SQLITE_DONE, not SQLITE_OK.
  const auto check = [&](int result) {
    if (result != SQLITE_OK && result != SQLITE_DONE) throw Error(sqlite3_errmsg(database));
  };
  const auto execute = [&](const char* sql) { check(sqlite3_exec(database, sql, nullptr, nullptr, nullptr)); };
  check(sqlite3_open(database_path.c_str(), &database));
  execute(
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -64000;"
      "CREATE VIRTUAL TABLE file_index USING fts5(path, content)");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(database, "INSERT INTO file_index VALUES (?1, ?2)", -1, &insert, nullptr));

  const double seconds = seconds_of([&] {
    execute("BEGIN");
    for (const File& file : files) {
      // SQLITE_STATIC makes SQLite use the text where it lies, without a copy, so `files` must
      // stay unchanged until the step is over.
      sqlite3_bind_text(insert, 1, file.path.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, file.content.c_str(), -1, SQLITE_STATIC);
      check(sqlite3_step(insert));
      // A statement that has been stepped takes new bindings only after a reset.
      sqlite3_reset(insert);
    }
    // The commit is inside the timed part, as it is part of the cost of storing the rows.
    execute("COMMIT");
  });
  // The statement goes first: sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(insert);
  sqlite3_close(database);
  return seconds;
}

struct IndexRun {
  double seconds = 0;
  double longest_wait_seconds = 0;
};

// Starts the indexing, then times one set_effort call after another, 5 ms apart, until the answer
// is there. A call under way when the indexing ends still counts towards `seconds`. If the answer
// comes within the first 5 ms, no call is made and the longest wait stays 0.
IndexRun index_while_writing(test::TestApp& app, const std::string& folder) {
  IndexRun run;
  run.seconds = seconds_of([&] {
    auto answer = app.start_call("index_workspace", {{"folder", folder}});
    while (answer.wait_for(5ms) != std::future_status::ready) {
      const double wait = seconds_of([&] { app.call("set_effort", {{"effort", "high"}}); });
      run.longest_wait_seconds = std::max(run.longest_wait_seconds, wait);
    }
    if (const ipc::Answer given = answer.get(); !given.ok) throw Error(given.text);
  });
  return run;
}

// Takes the runs by value, since it sorts them; of three, the one at index 1 is the median.
void report(const char* name, std::vector<IndexRun> runs, double plain_seconds) {
  std::ranges::sort(runs, {}, &IndexRun::seconds);
  print_ratio(name, "ms", runs[runs.size() / 2].seconds * 1000, "plain sqlite3 insert", plain_seconds * 1000);
}

// Needs at least one run, as the maximum of an empty range is undefined.
double longest_wait_seconds(const std::vector<IndexRun>& runs) {
  return std::ranges::max(runs, {}, &IndexRun::longest_wait_seconds).longest_wait_seconds;
}

void compare() {
  const test::Sandbox sandbox;
  const std::vector<File> files = write_project(sandbox);
  std::vector<double> plain;
  std::vector<IndexRun> first;
  std::vector<IndexRun> again;
  for (int run = 0; run < kRuns; ++run) {
    plain.push_back(plain_insert_seconds(sandbox.path(new_uuid() + ".db"), files));
    // Each round has its own app, so the first call finds no rows from the round before, while the
    // second call finds those of the first.
    test::TestApp app;
    first.push_back(index_while_writing(app, sandbox.path("project")));
    again.push_back(index_while_writing(app, sandbox.path("project")));
  }
  std::ranges::sort(plain);
  report("first index of 5000 files", first, plain[kRuns / 2]);
  // Every file is read and compared with its row; none is written.
  report("index again, no file changed", again, plain[kRuns / 2]);
  std::printf("longest wait of set_effort while indexing, over all %d runs: %.1f ms\n", 2 * kRuns,
              std::max(longest_wait_seconds(first), longest_wait_seconds(again)) * 1000);
}

}  // namespace
}  // namespace velmora::bench

int main() { velmora::bench::compare(); }
