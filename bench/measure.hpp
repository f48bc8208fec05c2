#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace velmora::bench {

template <class Work>
double seconds_of(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The value that this fraction of the samples lies below: 0.5 gives the median.
inline double quantile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size()))];
}

/// The median time of several runs.
template <class Work>
double median_seconds(int runs, Work&& work) {
  std::vector<double> times;
  while (runs-- > 0) times.push_back(seconds_of(work));
  return quantile(times, 0.5);
}

/// One line of a report: our figure, the peer's, and ours divided by the peer's.
inline void print_ratio(const char* what, const char* unit, double ours, const char* peer, double theirs) {
  std::printf("%-36s velmora %10.2f %-6s %-20s %10.2f %-6s ratio %.2f\n", what, ours, unit, peer, theirs, unit,
              ours / theirs);
}

}  // namespace velmora::bench
