/*
 * Drives an indicator library that is loaded at run time, looking up each function by name. The
 * icon is written to a file, the indicator is made from it, and it is set active only after it has
 * its title and menu. Menu choices come in as GTK signals, left clicks as D-Bus calls that a
 * filter answers and passes to the UI thread.
 */
#include "shell/tray.hpp"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <utility>

#include "shell/glib_support.hpp"
#include "shell/pixbuf.hpp"

namespace velmora::shell {
namespace {

// The library's headers are not included, so its enum values are repeated here as plain int.
constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;

class IndicatorLibrary {
 public:
  // The handle is never closed: the indicator runs the library's code long after this object has
  // gone.
  IndicatorLibrary() {
    for (const char* name : {"libayatana-appindicator3.so.1", "libappindicator3.so.1"}) {
      if ((handle_ = dlopen(name, RTLD_LAZY))) return;
    }
    throw Error("no indicator library is installed");
  }

  // The function is called with exactly the types deduced here, and nothing checks them against
  // the library. A caller must pass what the C function takes and name any Result other than void.
  template <class Result = void, class... Arguments>
  Result call(const char* name, Arguments... arguments) const {
    void* function = dlsym(handle_, name);
    if (!function) throw Error(std::string("the indicator library lacks ") + name);
    return reinterpret_cast<Result (*)(Arguments...)>(function)(arguments...);
  }

 private:
  void* handle_ = nullptr;
};

/// The desktop takes an icon by its file name only.
std::string write_icon_file(const std::string& identifier, const Image& icon) {
  std::string path = std::string(g_get_user_runtime_dir()) + "/" + identifier + "-tray.png";
  call_or_throw(gdk_pixbuf_savev, to_pixbuf(icon).get(), path.c_str(), "png", nullptr, nullptr);
  return path;
}

GtkWidget* new_menu(const TraySettings& settings) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : settings.menu) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    // The handler and the id are copied, since the menu outlives the settings.
    connect_signal(entry, "activate", [handler = settings.on_menu_event, id = item.id](GtkMenuItem*) { handler(id); });
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  return menu;
}

bool is_left_click(GDBusMessage* message) {
  // A method call may come without an interface; g_strcmp0 accepts the null that this gives.
  return g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
         g_strcmp0(g_dbus_message_get_interface(message), "org.kde.StatusNotifierItem") == 0 &&
         g_strcmp0(g_dbus_message_get_member(message), "Activate") == 0;
}

/// The desktop reports a left click by calling the icon's method Activate, which the indicator libraries do not have.
/// It is answered here, on the bus connection that they share with the rest of the process.
void report_left_clicks(GDBusConnection* session_bus, std::function<void(TrayEvent)> on_icon_event) {
  using Handler = decltype(on_icon_event);
  // GDBus runs filters on its worker thread, hence the post to the UI thread. A filter owns the
  // message it is given: returning it lets it travel on, returning null ends it here, and `click`
  // then releases it.
  const auto filter = [](GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || !is_left_click(message)) return message;
    const ObjectPtr<GDBusMessage> click(message);
    const ObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(click.get()));
    g_dbus_connection_send_message(bus, reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    post_to_ui_thread([handler = static_cast<Handler*>(data)] {
      (*handler)({.kind = TrayEvent::Kind::click, .button = TrayEvent::Button::left});
    });
    return static_cast<GDBusMessage*>(nullptr);
  };
  g_dbus_connection_add_filter(session_bus, filter, new Handler(std::move(on_icon_event)),
                               [](gpointer handler) { delete static_cast<Handler*>(handler); });
}

}  // namespace

void create_tray_icon(GDBusConnection* session_bus, const std::string& identifier, TraySettings settings) {
  const IndicatorLibrary library;
  // An icon that cannot be written does not keep the tray from being made.
  const std::string icon_file = unless_error([&] { return write_icon_file(identifier, settings.icon); }).value_or("");
  auto* indicator =
      library.call<GObject*>("app_indicator_new", identifier.c_str(), icon_file.c_str(), kCategoryApplicationStatus);
  // An indicator has no tooltip of its own: desktops show its title as one.
  library.call("app_indicator_set_title", indicator, settings.tooltip.c_str());
  library.call("app_indicator_set_menu", indicator, new_menu(settings));
  library.call("app_indicator_set_status", indicator, kStatusActive);
  report_left_clicks(session_bus, std::move(settings.on_icon_event));
}

}  // namespace velmora::shell
