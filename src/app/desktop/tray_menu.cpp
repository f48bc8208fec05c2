/*
 * Builds the tray icon and routes its events: menu items arrive by id, icon clicks by kind and
 * button, and both ways end in the same toggle of the main window.
 */
#include "app/desktop/tray_menu.hpp"

#include <string_view>

#include "base/error.hpp"

namespace velmora::desktop {
namespace {

using shell::TrayEvent;

// These ids tie the menu entries to on_tray_menu_event(); the labels beside them can change
// freely.
constexpr const char* kToggle = "toggle";
constexpr const char* kQuit = "quit";

void toggle_main_window(shell::ShellHandle& app) {
  shell::Window* window = app.find_window("main");
  if (!window) return;
  if (window->is_visible()) {
    window->hide();
  } else {
    // Shown first, then focused, so that the focus goes to a window that is already visible.
    window->show();
    window->focus();
  }
}

void on_tray_menu_event(shell::ShellHandle& app, std::string_view item_id) {
  if (item_id == kToggle) toggle_main_window(app);
  if (item_id == kQuit) app.exit(0);
}

void on_tray_icon_event(shell::ShellHandle& app, TrayEvent event) {
  if (event.kind == TrayEvent::Kind::click && event.button == TrayEvent::Button::left) toggle_main_window(app);
}

}  // namespace

void set_up_tray(shell::ShellHandle& app) {
  const std::optional<shell::Image>& icon = app.context().default_window_icon;
  if (!icon) return;
  unless_error([&] {
    // The callbacks keep a reference to the shell, so it must outlive the tray.
    app.create_tray({
        .icon = *icon,
        .tooltip = "Velmora KRO",
        .menu = {{kToggle, "Exibir / Ocultar"}, {kQuit, "Encerrar Velmora"}},
        .on_menu_event = [&app](std::string_view item_id) { on_tray_menu_event(app, item_id); },
        .on_icon_event = [&app](TrayEvent event) { on_tray_icon_event(app, event); },
    });
  });
}

}  // namespace velmora::desktop
