/*
 * Reports whether the desktop prefers dark, from two sources: an asynchronous Read of the present
 * value and the portal's SettingChanged signal. Both end in report(), which unwraps the value and
 * calls on_scheme_. Both callbacks hold a bare pointer to the watcher, so the destructor has to
 * end the read and the subscription.
 */
#include "shell/color_scheme.hpp"

#include <string_view>
#include <utility>

namespace velmora::shell {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr guint32 kPreferDark = 1;

bool is_about_color_scheme(GVariant* change) {
  // The type is checked first, because reading child 1 as a string is valid only if it is one. The
  // namespace needs no check here, as the subscription filters by it.
  if (!g_variant_is_of_type(change, G_VARIANT_TYPE("(ssv)"))) return false;
  const char* key = nullptr;
  // "&s" borrows the text from `change`, so there is nothing to free.
  g_variant_get_child(change, 1, "&s", &key);
  return std::string_view(key) == kKey;
}

}  // namespace

ColorSchemeWatcher::ColorSchemeWatcher(GDBusConnection* bus, std::function<void(bool)> on_scheme)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), on_scheme_(std::move(on_scheme)) {
  const auto on_change = [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* change,
                            gpointer self) {
    if (is_about_color_scheme(change)) static_cast<ColorSchemeWatcher*>(self)->report(change);
  };
  // Subscribed before the read is sent, so a change that happens in between is not missed.
  // kNamespace is matched against the signal's first argument.
  subscription_ = g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPortalPath, kNamespace,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, on_change, this, nullptr);

  const auto on_read = [](GObject* source, GAsyncResult* result, gpointer self) {
    const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    // After a cancel this still runs, possibly when the watcher is already gone. The reply is null
    // then, so `self` is not touched. A missing portal gives null too.
    if (reply) static_cast<ColorSchemeWatcher*>(self)->report(reply.get());
  };
  g_dbus_connection_call(bus, kPortal, kPortalPath, kSettings, "Read", g_variant_new("(ss)", kNamespace, kKey),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, first_read_.get(), on_read, this);
}

ColorSchemeWatcher::~ColorSchemeWatcher() {
  g_cancellable_cancel(first_read_.get());
  g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void ColorSchemeWatcher::report(GVariant* parameters) const {
  // The value is the last child in both shapes: index 0 of Read's "(v)", index 2 of the signal's
  // "(ssv)".
  VariantPtr value(g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1));
  // Read wraps the value in two variants, SettingChanged in one.
  while (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT)) value.reset(g_variant_get_variant(value.get()));
  // A value of another type is dropped without a report. Of the numbers, 1 reports true, and
  // others such as 0 or 2 report false.
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) {
    on_scheme_(g_variant_get_uint32(value.get()) == kPreferDark);
  }
}

}  // namespace velmora::shell
