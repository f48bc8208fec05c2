#pragma once

#include <string>

#include "ipc/app_handle.hpp"
#include "runtime/task.hpp"

/// What the user interface asks of the desktop around it: notifications, and links opened in the browser.
namespace velmora::workspace {

/// Never fails: a desktop without `notify-send` just shows nothing.
rt::Task<> send_native_notification(std::string title, std::string message);

/// Opens a plain web address; any other scheme could start an arbitrary handler.
rt::Task<> open_external(std::string url, ipc::AppHandle& app);

}  // namespace velmora::workspace
