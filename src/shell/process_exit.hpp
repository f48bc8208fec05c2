#pragma once

#include <string_view>

namespace velmora::shell {

inline constexpr int kFatalExitCode = 101;

/// Ends the process without running static destructors, which threads that are never joined would race with.
[[noreturn]] void end_process(int code);

/// Writes the line to standard error and ends the process with kFatalExitCode.
[[noreturn]] void fail_fatally(std::string_view message);

}  // namespace velmora::shell
