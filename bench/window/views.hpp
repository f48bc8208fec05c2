#pragma once

#include "window/recorder.hpp"

// The two contestants. Each shows benchmark_page() and tells the recorder of its calls.
namespace velmora::bench {

/// The application: shell, tray, back end and database.
[[noreturn]] void run_velmora_view(Recorder& recorder);

/// A web view in a window and nothing else, serving the same files uncompressed from disk, with a stand-in for the
/// bridge that refuses every call; or, with `one_line`, showing one_line_page().
[[noreturn]] void run_bare_view(Recorder& recorder, bool one_line = false);

}  // namespace velmora::bench
