/*
 * Plays the settings portal on a private bus and checks what a watcher reports. The fixture claims
 * the portal's name, answers Read through a message filter and emits SettingChanged on request.
 * Portal and watcher share one connection, and the test runs the main context itself until the
 * reports have arrived.
 */
#include "shell/color_scheme.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace velmora::shell {
namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";

/// A settings portal that prefers dark, on a bus of the test's own.
class ColorSchemeTest : public testing::Test {
 protected:
  ColorSchemeTest() {
    // Has to come before the connection is opened: it points the session bus address of the
    // process at the private daemon.
    g_test_dbus_up(daemon_.get());
    bus.reset(call_or_throw(g_bus_get_sync, G_BUS_TYPE_SESSION, nullptr));
    const VariantPtr owned(call_or_throw(
        g_dbus_connection_call_sync, bus.get(), "org.freedesktop.DBus", "/", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr));
    // No object is registered on the connection, so this filter is what answers the watcher's
    // Read.
    g_dbus_connection_add_filter(bus.get(), answer_read, nullptr, nullptr);
  }

  ~ColorSchemeTest() override {
    // Released first, because g_test_dbus_down() waits for the session connection to be destroyed.
    bus.reset();
    g_test_dbus_down(daemon_.get());
  }

  void change(const char* setting) {
    g_dbus_connection_emit_signal(bus.get(), nullptr, kPath, "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new_parsed(setting), nullptr);
  }

  ObjectPtr<GDBusConnection> bus;

 private:
  static GDBusMessage* answer_read(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer) {
    // Returning the message passes it on unchanged; returning null, as below, marks it as
    // consumed.
    if (!incoming || g_strcmp0(g_dbus_message_get_member(message), "Read") != 0) return message;
    // The filter owns the message it is given, so one that is not passed on must be released here.
    const ObjectPtr<GDBusMessage> call(message);
    const ObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(call.get()));
    // Two nested variants around the number, the shape in which Read delivers a value.
    g_dbus_message_set_body(reply.get(), g_variant_new_parsed("(<<uint32 1>>,)"));
    g_dbus_connection_send_message(bus, reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    return nullptr;
  }

  ObjectPtr<GTestDBus> daemon_{g_test_dbus_new(G_TEST_DBUS_NONE)};
};

TEST_F(ColorSchemeTest, ReportsTheCurrentSchemeAndItsChanges) {
  std::vector<bool> reported;
  // The first report, true, can come only from the read, as no change has been emitted yet.
  const ColorSchemeWatcher watcher(bus.get(), [&](bool prefers_dark) { reported.push_back(prefers_dark); });
  while (reported.empty()) g_main_context_iteration(nullptr, TRUE);

  // The first three changes must be ignored: another key, another namespace, and a value that is
  // not a number. Signals arrive in order, so once the fourth has been reported as false, the
  // others have been handled, and no wait for their absence is needed.
  change("('org.freedesktop.appearance', 'contrast', <uint32 1>)");
  change("('org.gnome.desktop.interface', 'color-scheme', <uint32 1>)");
  change("('org.freedesktop.appearance', 'color-scheme', <'dark'>)");
  change("('org.freedesktop.appearance', 'color-scheme', <uint32 2>)");
  while (reported.size() < 2) g_main_context_iteration(nullptr, TRUE);
  EXPECT_THAT(reported, testing::ElementsAre(true, false));
}

}  // namespace
}  // namespace velmora::shell
