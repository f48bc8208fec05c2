#pragma once

#include "window/recorder.hpp"

// The two contestants. Each shows benchmark_page() and tells the recorder of its calls.
namespace velmora::bench {

/// The application: shell, tray, back end and database.
[[noreturn]] void run_velmora_view(Recorder& recorder);

enum class BarePage {
  /// benchmark_page(), served uncompressed from disk, with a stand-in for the bridge that refuses every call.
  kInterface,
  kOneLine,
  /// still_page(): nothing runs in it, for the idle figures of the other benchmarks.
  kStill,
};

/// A web view in a window and nothing else, showing that page.
[[noreturn]] void run_bare_view(Recorder& recorder, BarePage shown);

}  // namespace velmora::bench
