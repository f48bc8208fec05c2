/*
 * Hands addresses to the desktop's default handler, with a permission check in front for those
 * that come from a page.
 */
#include "shell/opener.hpp"

#include "shell/glib_support.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {

void open_with_desktop_handler(const std::string& url) {
  call_or_throw(g_app_info_launch_default_for_uri, url.c_str(), nullptr);
}

void open_permitted_url(const Permissions& permissions, const std::string& url) {
  if (!permissions.allows_url(url)) throw Error("Not allowed to open url " + url);
  open_with_desktop_handler(url);
}

Component opener_component(const Permissions& permissions) {
  // Resolves only after the handler was launched: a missing "url", a refused address or a failed
  // launch throws before that.
  const auto open_url = [permissions](const boost::json::value& args, const ipc::Resolver& resolve) {
    open_permitted_url(permissions, wire::required_text(args, "url"));
    resolve(done());
  };
  return {.name = "opener", .operations = {{"open_url", open_url}}};
}

}  // namespace velmora::shell
