#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/component.hpp"
#include "shell/permissions.hpp"

namespace velmora::shell {

/// Keeps the top frame on the page at `home`, whatever a link, a dropped file, a preview frame or a crash of the web
/// process does, and sends requests for a new window to the desktop's handler. Frames are the security policy's matter.
///
/// The top frame goes only where the shell sends it: a preview frame may point it at the application's own page too,
/// and would so reload it at will. The page's own reloads go through reload().
class Navigation {
 public:
  /// With `page_may_reload`, as under a development server whose page reloads itself, the page may load `home` again.
  /// `on_new_page` runs each time a page at `home` replaces what the top frame showed, before any of its scripts.
  Navigation(WebKitWebView* view, std::string home, const Permissions& permissions, bool page_may_reload,
             std::function<void()> on_new_page);

  /// Loads the page at `home` afresh.
  void reload() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

/// "webview": reload, the page's way to start over, as after a fault.
Component webview_component(const Navigation& navigation);

}  // namespace velmora::shell
