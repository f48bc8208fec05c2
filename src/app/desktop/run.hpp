#pragma once

#include <functional>

#include "shell/context.hpp"

namespace velmora::desktop {

/// Puts the back end into the shell and runs the application until the process ends. Test programs made of the whole
/// application change its configuration through `adjust`; the application itself passes nothing.
[[noreturn]] void run(std::function<void(shell::Context&)> adjust = {});

}  // namespace velmora::desktop
