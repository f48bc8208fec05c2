#pragma once

#include <string>

#include "shell/component.hpp"
#include "shell/permissions.hpp"

namespace velmora::shell {

/// Opens any address with the desktop's handler, from any thread. Throws Error when no handler can be started.
void open_with_desktop_handler(const std::string& url);

/// The same for an address that comes from a page. Throws Error, too, when its scheme is not permitted.
void open_permitted_url(const Permissions& permissions, const std::string& url);

/// "opener": open_url {url}.
Component opener_component(const Permissions& permissions);

}  // namespace velmora::shell
