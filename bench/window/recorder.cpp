/*
 * Turns the calls that a page makes into one JSON line of figures, and supplies the pages, the
 * script and the flood's bytes. Each call stamps a time or takes a measurement, and "flooded"
 * computes the figures from them and ends the process. So the calls for start, paint, idle memory,
 * pings and flood must all have come before it, or their figures rest on the initial zeros.
 */
#include "window/recorder.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "base/files.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "measure.hpp"
#include "shell/process_exit.hpp"

namespace velmora::bench {
namespace {

/// The resident memory of a process and its descendants. Proportional, so that what they share counts once.
double resident_megabytes(std::string_view pid) {
  const std::string process = concat("/proc/", pid);
  const std::string memory = read_whole_file(process + "/smaps_rollup");
  // The kernel gives the figure in kB, and stod skips the blanks before it and stops at the unit:
  // "Pss:    2048 kB" yields 2.
  double total = std::stod(memory.substr(memory.find("Pss:") + 4)) / 1024;
  // The kernel lists children under the thread that started them, so every thread has to be asked.
  // A list that can't be read counts as empty.
  for (const DirectoryEntry& thread : list_directory(process + "/task")) {
    const std::string children = try_read_text_file(concat(process, "/task/", thread.name, "/children")).value_or("");
    for (const std::string_view child : split_words(children)) total += resident_megabytes(child);
  }
  return total;
}

}  // namespace

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string binary_chunk() {
  std::string chunk(kChunkBytes, '\0');
  // The cast wraps at 256, so the 4096 bytes run through all values 16 times.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i);
  return chunk;
}

std::string benchmark_page() {
  return read_whole_file(UI_DIST "/index.html") + R"(<script type="module" src="/bench.js"></script>)";
}

std::string one_line_page() {
  return R"(<!doctype html><meta charset="UTF-8"><p id="root"><span>Velmora KRO</span></p>)"
         R"(<script type="module" src="/bench.js"></script>)";
}

std::string still_page() { return R"(<!doctype html><meta charset="UTF-8"><p id="root"><span>Velmora KRO</span></p>)"; }

std::string benchmark_script() { return read_whole_file(SOURCE_DIR "/bench/window/page.js"); }

void Recorder::on_call(std::string_view command) {
  // Taken before anything else, so that the work done for a call doesn't delay its own stamp.
  const double now = now_seconds();
  if (command == "ping") pings_.push_back(now);
  // Zero means that no page has started yet.
  if (command == "started") {
    // Its web process ended and the shell loaded the page again: what follows would measure something else.
    if (first_script_ != 0) {
      std::fputs("the page started again: its web process ended during the run\n", stderr);
      shell::end_process(1);
    }
    first_script_ = now;
  }
  if (command == "painted") first_paint_ = now;
  if (command == "idle") idle_megabytes_ = resident_megabytes(std::to_string(getpid()));
  if (command == "flood") flood_start_ = now;
  if (command == "flooded") report(now);
}

void Recorder::report(double flood_end) const {
  // The page sends each ping when the one before has been answered.
  std::vector<double> round_trips;
  // The gap between two pings is one round trip, in microseconds: pings at 1.0000 s and 1.0005 s
  // give 500. There must be at least two pings, because quantile picks an element from its
  // samples.
  for (std::size_t i = 1; i < pings_.size(); ++i) round_trips.push_back((pings_[i] - pings_[i - 1]) * 1e6);
  // The flood is 48,000 chunks of 4096 bytes, about 196.6 MB, so one that lasts 2 s gives 98.3
  // MB/s.
  const json::value figures{{"median", quantile(round_trips, 0.5)},
                            {"p99", quantile(round_trips, 0.99)},
                            {"throughput", kChunks * kChunkBytes / 1e6 / (flood_end - flood_start_)},
                            {"startup", (first_script_ - process_start_) * 1e3},
                            {"paint", (first_paint_ - process_start_) * 1e3},
                            {"memory", idle_megabytes_}};
  std::puts(to_json_text(figures).c_str());
  shell::end_process(0);
}

}  // namespace velmora::bench
