#pragma once

#include "shell/shell_handle.hpp"

namespace velmora::desktop {

/// Gives the application its tray icon, from which the main window is shown and hidden and the application is quit.
/// Without a window icon, or on a desktop that cannot have a tray, the application goes on without one.
void set_up_tray(shell::ShellHandle& app);

}  // namespace velmora::desktop
