// The window against a bare WebKitGTK web view that shows the same bundle: a call's round trip, the throughput of
// terminal output, start-up time and idle memory; and the real interface's first paint and idle memory against a bare
// web view showing one line of text. The program starts itself: once to get a desktop of its own, and then once for
// each run of a contestant. `window_bench still` only shows a bare web view with a still line, as the peer of the other
// benchmarks' idle figures.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/json.hpp"
#include "measure.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/sandbox.hpp"
#include "window/views.hpp"

namespace velmora::bench {
namespace {

constexpr int kRounds = 7;

struct Figure {
  const char* key;
  const char* title;
  const char* unit;
};

constexpr Figure kFigures[] = {
    {"median", "call round trip, median", "us"},          {"p99", "call round trip, 99th percentile", "us"},
    {"throughput", "4 KiB chunks to a listener", "MB/s"}, {"startup", "process start to first script", "ms"},
    {"memory", "idle memory of all processes", "MiB"},
};

/// Against the one-line page: what start-up costs the user for the interface itself.
constexpr Figure kAgainstOneLine[] = {
    {"paint", "process start to first paint", "ms"},
    {"memory", "idle memory of the interface", "MiB"},
};

std::string own_program() { return canonical_path("/proc/self/exe"); }

json::value run_contestant(const char* name) {
  const rt::Output output = rt::block_on(
      rt::run_command({.program = "timeout", .args = {"120", own_program(), name, std::to_string(now_seconds())}}));
  if (!output.success()) throw Error(std::string(name) + " failed: " + output.err);
  return parse_json(output.out);
}

double median_of(const std::vector<json::value>& runs, const char* key) {
  std::vector<double> samples;
  for (const json::value& run : runs) samples.push_back(run.at(key).to_number<double>());
  return quantile(samples, 0.5);
}

void compare() {
  const test::Sandbox home;
  std::vector<json::value> ours;
  std::vector<json::value> theirs;
  std::vector<json::value> one_line;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(run_contestant("velmora"));
    theirs.push_back(run_contestant("bare"));
    one_line.push_back(run_contestant("line"));
  }
  for (const auto& [key, title, unit] : kFigures) {
    print_ratio(title, unit, median_of(ours, key), "bare web view", median_of(theirs, key));
  }
  for (const auto& [key, title, unit] : kAgainstOneLine) {
    print_ratio(title, unit, median_of(ours, key), "one-line page", median_of(one_line, key));
  }
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  using namespace velmora::bench;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    const char* with_desktop = SOURCE_DIR "/scripts/with-desktop";
    execl(with_desktop, with_desktop, own_program().c_str(), "compare", nullptr);
    std::perror(with_desktop);
    return 1;
  }
  if (args[0] == "compare") {
    compare();
    return 0;
  }
  // For the idle figures of the other benchmarks, which run it on their own desktop and end it.
  if (args[0] == "still") {
    Recorder unused(now_seconds());
    run_bare_view(unused, BarePage::kStill);
  }
  Recorder recorder(std::stod(args.at(1)));
  if (args[0] == "bare") run_bare_view(recorder, BarePage::kInterface);
  if (args[0] == "line") run_bare_view(recorder, BarePage::kOneLine);
  run_velmora_view(recorder);
}
