#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

inline constexpr std::size_t kChunkBytes = 4096;
inline constexpr std::size_t kChunks = 48'000;

/// A clock that all processes share.
double now_seconds();

/// A chunk of the flood, with every byte value in it.
std::string binary_chunk();

/// The user interface's page with page.js added, and that script.
std::string benchmark_page();
/// One line of text with page.js added: the least that a web view can show.
std::string one_line_page();
/// The same line without any script or animation.
std::string still_page();
std::string benchmark_script();

/// Turns the calls of page.js into figures. After the last it prints them as a JSON object and ends the process.
class Recorder {
 public:
  explicit Recorder(double process_start) : process_start_(process_start) {}

  void on_call(std::string_view command);

 private:
  [[noreturn]] void report(double flood_end) const;

  double process_start_;
  double first_script_ = 0;
  double first_paint_ = 0;
  double idle_megabytes_ = 0;
  std::vector<double> pings_;
  double flood_start_ = 0;
};

}  // namespace velmora::bench
