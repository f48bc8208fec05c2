#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.hpp"

// The running application as its hooks see it. Everything here belongs to the UI thread.
namespace velmora::shell {

class Window {
 public:
  virtual ~Window() = default;

  virtual bool is_visible() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
};

struct MenuItem {
  std::string id;
  std::string label;
};

/// What the pointer did on the tray icon. Which of these are ever reported is up to the desktop.
struct TrayEvent {
  enum class Kind { click, double_click, enter, move, leave };
  enum class Button { left, right, middle };

  Kind kind = Kind::click;
  /// Of a click or double click.
  Button button = Button::left;
};

struct TraySettings {
  Image icon;
  std::string tooltip;
  std::vector<MenuItem> menu;
  std::function<void(std::string_view item_id)> on_menu_event;
  std::function<void(TrayEvent)> on_icon_event;
};

class ShellHandle {
 public:
  virtual ~ShellHandle() = default;

  virtual const Context& context() const = 0;

  /// Null when there is no such window.
  virtual Window* find_window(std::string_view label) = 0;

  /// The icon stays as long as the application. Throws Error when the desktop cannot have a tray.
  virtual void create_tray(TraySettings settings) = 0;

  /// Destroys the window, which runs the window-destroyed hook, and ends the event loop with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace velmora::shell
