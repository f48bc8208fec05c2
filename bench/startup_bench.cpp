// The back end's start on a long history, until the start-up prune of every known folder has ended, against the same
// start with only one run of the same project, and with an empty database. The history is 10,000 completed squad runs,
// one in ten of a project that still exists and the others of projects that have been deleted since.

#include <cstdio>
#include <string>

#include "app/backend.hpp"
#include "base/text.hpp"
#include "db/sqlite.hpp"
#include "measure.hpp"
#include "runtime/spawn.hpp"
#include "support/git_repo.hpp"
#include "support/recording_host.hpp"
#include "support/sandbox.hpp"

namespace velmora::bench {
namespace {

constexpr int kRuns = 5;
constexpr int kHistory = 10'000;
/// Runs in each deleted project.
constexpr int kRunsPerFolder = 20;

/// One start of the back end on `data`, to the end of its background work.
double start_seconds(const std::string& data) {
  test::RecordingHost host;
  Backend backend(host);
  const double seconds = seconds_of([&] {
    backend.start(data);
    rt::wait_until_idle(std::chrono::minutes(5));
  });
  backend.stop_everything();
  rt::wait_until_idle(std::chrono::minutes(5));
  return seconds;
}

double median_start_seconds(const std::string& data) {
  return median_seconds(kRuns, [&] { start_seconds(data); });
}

void write_history(const std::string& data, int runs, const std::string& project, const std::string& deleted) {
  db::Connection database(data + "/velmora.db");
  database.execute_batch("BEGIN");
  for (int run = 0; run < runs; ++run) {
    const std::string id = "squad-run-" + std::to_string(run);
    const std::string folder = run % 10 == 0 ? project : concat(deleted, "/", std::to_string(run / kRunsPerFolder));
    database.execute(
        "INSERT INTO squad_runs (id, briefing, squad_name, branch_name, folder, status) "
        "VALUES (?1, 'briefing', 'squad', ?1, ?2, 'completed')",
        id, folder);
  }
  database.execute_batch("COMMIT");
}

void run() {
  const test::Sandbox sandbox;
  const test::GitRepo repo(sandbox);
  const std::string empty = sandbox.path("empty");
  const std::string one = sandbox.path("one");
  const std::string full = sandbox.path("full");
  // The first start makes the database, and every later one opens it as a user's start would.
  for (const std::string& data : {empty, one, full}) start_seconds(data);
  write_history(one, 1, repo.path(), sandbox.path("deleted"));
  write_history(full, kHistory, repo.path(), sandbox.path("deleted"));

  const double history = median_start_seconds(full);
  print_ratio("start, 10,000 runs, to its idle end", "ms", history * 1e3, "one run, same project",
              median_start_seconds(one) * 1e3);
  print_ratio("start, 10,000 runs, to its idle end", "ms", history * 1e3, "empty database",
              median_start_seconds(empty) * 1e3);
}

}  // namespace
}  // namespace velmora::bench

int main() { velmora::bench::run(); }
