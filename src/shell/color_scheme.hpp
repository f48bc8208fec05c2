#pragma once

#include <gio/gio.h>

#include <functional>

#include "shell/glib_support.hpp"

namespace velmora::shell {

/// Follows the colour scheme that the desktop's settings portal reports, on the UI thread and without ever waiting for
/// the portal. On a desktop without one it stays silent.
class ColorSchemeWatcher {
 public:
  ColorSchemeWatcher(GDBusConnection* bus, std::function<void(bool prefers_dark)> on_scheme);
  ColorSchemeWatcher(const ColorSchemeWatcher&) = delete;
  ~ColorSchemeWatcher();

 private:
  /// `parameters` ends in the setting's value.
  void report(GVariant* parameters) const;

  ObjectPtr<GDBusConnection> bus_;
  std::function<void(bool)> on_scheme_;
  ObjectPtr<GCancellable> first_read_{g_cancellable_new()};
  unsigned subscription_ = 0;
};

}  // namespace velmora::shell
