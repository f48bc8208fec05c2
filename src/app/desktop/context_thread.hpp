#pragma once

#include <functional>

#include "shell/context.hpp"

namespace velmora::desktop {

/// Runs `build` on a short-lived thread with a stack of 8 MiB, whatever stack limit the process was started with, and
/// waits for it. Any failure ends the process.
shell::Context build_on_context_thread(std::function<shell::Context()> build);

}  // namespace velmora::desktop
