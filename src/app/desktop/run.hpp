#pragma once

namespace velmora::desktop {

/// Puts the back end into the shell and runs the application until the process ends.
[[noreturn]] void run();

}  // namespace velmora::desktop
