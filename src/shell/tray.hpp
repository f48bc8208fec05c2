#pragma once

#include <gio/gio.h>

#include <string>

#include "shell/shell_handle.hpp"

namespace velmora::shell {

/// Puts an icon into the desktop's tray for the rest of the process's life. Throws Error when neither of the indicator
/// libraries is installed: they are loaded at run time, so the application also starts without them.
void create_tray_icon(GDBusConnection* session_bus, const std::string& identifier, TraySettings settings);

}  // namespace velmora::shell
