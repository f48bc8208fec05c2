/*
 * Drives set_up_tray() against a fake shell and then calls the stored callbacks by hand, as a
 * desktop would. The fake is shell and window in one object, so requests to either land in one
 * list, calls, in the order they were made. Each test builds its own fake, which starts with an
 * icon, a working tray and a visible window.
 */
#include "app/desktop/tray_menu.hpp"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace velmora::desktop {
namespace {

using shell::TrayEvent;
using testing::ElementsAre;
using testing::IsEmpty;

/// A shell with one window, which records what is asked of it.
struct FakeShell : shell::ShellHandle, shell::Window {
  const shell::Context& context() const override { return settings; }
  // A null answer stands for a window that does not exist.
  shell::Window* find_window(std::string_view label) override { return label == window_label ? this : nullptr; }
  void create_tray(shell::TraySettings asked) override {
    // Must be an Error: unless_error() in set_up_tray() lets other exceptions through.
    if (!has_tray_library) throw Error("no indicator library is installed");
    tray = std::move(asked);
  }
  void exit(int code) override { calls.push_back("exit " + std::to_string(code)); }

  bool is_visible() const override { return visible; }
  void show() override { set_visible(true, "show"); }
  void hide() override { set_visible(false, "hide"); }
  void focus() override { calls.emplace_back("focus"); }

  // Changes the state as well as recording the call, so that the next toggle takes the other
  // branch.
  void set_visible(bool now, const char* call) {
    visible = now;
    calls.emplace_back(call);
  }

  // One pixel of four bytes, enough to recognise the icon in the tray settings.
  shell::Context settings{.default_window_icon = shell::Image{1, 1, {1, 2, 3, 4}}};
  std::string window_label = "main";
  bool has_tray_library = true;
  bool visible = true;
  std::optional<shell::TraySettings> tray;
  std::vector<std::string> calls;
};

TEST(Tray, MenuTogglesTheWindowAndQuits) {
  FakeShell app;
  set_up_tray(app);
  ASSERT_TRUE(app.tray);
  EXPECT_EQ(app.tray->icon.rgba, app.settings.default_window_icon->rgba);

  // The window starts visible, so the first toggle hides it, "unknown" does nothing, the second
  // toggle shows and focuses it, and "quit" exits with 0.
  for (const char* item : {"toggle", "unknown", "toggle", "quit"}) app.tray->on_menu_event(item);
  EXPECT_THAT(app.calls, ElementsAre("hide", "show", "focus", "exit 0"));
}

TEST(Tray, OnlyALeftClickOnTheIconToggles) {
  using Kind = TrayEvent::Kind;
  using Button = TrayEvent::Button;
  FakeShell app;
  set_up_tray(app);

  for (const Button button : {Button::right, Button::middle}) app.tray->on_icon_event({Kind::click, button});
  // Sent with the left button, so that only the kind of event can be what rejects them.
  for (const Kind kind : {Kind::double_click, Kind::enter, Kind::move, Kind::leave}) {
    app.tray->on_icon_event({kind, Button::left});
  }
  EXPECT_THAT(app.calls, IsEmpty());

  // The same fake still reacts to a left click, which proves the empty list above was not due to a
  // dead callback.
  app.tray->on_icon_event({Kind::click, Button::left});
  EXPECT_THAT(app.calls, ElementsAre("hide"));
}

TEST(Tray, TogglingDoesNothingWithoutTheMainWindow) {
  FakeShell app;
  // find_window("main") now answers null.
  app.window_label = "other";
  set_up_tray(app);
  app.tray->on_menu_event("toggle");
  EXPECT_THAT(app.calls, IsEmpty());
}

TEST(Tray, StartUpGoesOnWithoutOne) {
  FakeShell without_icon;
  without_icon.settings.default_window_icon.reset();
  set_up_tray(without_icon);
  EXPECT_FALSE(without_icon.tray);

  FakeShell without_library;
  without_library.has_tray_library = false;
  EXPECT_NO_THROW(set_up_tray(without_library));
}

}  // namespace
}  // namespace velmora::desktop
