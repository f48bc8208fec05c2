#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/bridge.hpp"
#include "shell/context.hpp"
#include "shell/glib_support.hpp"
#include "shell/navigation.hpp"
#include "shell/outbox.hpp"
#include "shell/page_channel.hpp"
#include "shell/shell_handle.hpp"

namespace velmora::shell {

/// Mesa's software renderer (a machine without a GPU, or a virtual display) brings WebKit's threaded compositor down
/// under load, while the office draws on its canvas; without compositing the web process draws the page itself.
bool renders_in_software();

/// The application's one window with its web view, shown and loading its page as soon as it is made.
class MainWindow final : public Window {
 public:
  /// The page's local storage is kept under `data_directory`. `on_new_page` runs as each page begins, before its
  /// scripts: the first one, and every one that replaces another.
  MainWindow(const Context& context, const std::string& data_directory, Bridge& bridge, Outbox& outbox,
             std::function<void()> on_new_page);

  GtkWindow* native() const { return window_; }
  PageChannel& channel() { return channel_; }
  const Navigation& navigation() const { return navigation_; }

  /// See forget_loopback_sites().
  void forget_preview_sites(std::function<void()> done);

  bool is_visible() const override;
  void show() override;
  void hide() override;
  void focus() override;

 private:
  GtkWindow* window_;
  ObjectPtr<WebKitWebView> view_;
  PageChannel channel_;
  Navigation navigation_;
  /// What the messages of the page's own alerts and confirmations begin with.
  std::string dialog_mark_;
};

}  // namespace velmora::shell
