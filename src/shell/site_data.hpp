#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace velmora::shell {

/// Removes everything that pages of the loopback host left in the view's website data: service workers, caches,
/// storage and cookies. The application's own page keeps its data. `done` runs on the UI thread once it is gone.
void forget_loopback_sites(WebKitWebView* view, std::function<void()> done);

}  // namespace velmora::shell
