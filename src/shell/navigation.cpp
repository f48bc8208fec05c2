#include "shell/navigation.hpp"

#include <string_view>

#include "shell/glib_support.hpp"
#include "shell/opener.hpp"

namespace velmora::shell {
namespace {

/// Keeps a page that crashes as it loads from spinning.
constexpr unsigned kReloadDelayMs = 500;

bool is_home(std::string_view uri, std::string_view home) { return uri.substr(0, uri.find_first_of("?#")) == home; }

/// WebKit does not say which frame a navigation is for until its response arrives.
bool leaves_home(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, std::string_view home) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  return webkit_response_policy_decision_is_main_frame_main_resource(response) &&
         !is_home(webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response)), home);
}

void return_home(WebKitWebView* view, const std::string& home, unsigned delay_ms) {
  post_to_ui_thread([view, home] { webkit_web_view_load_uri(view, home.c_str()); }, delay_ms);
}

}  // namespace

void confine_navigation(WebKitWebView* view, const std::string& home, const Permissions& permissions) {
  connect_signal(view, "decide-policy",
                 [home](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
                   if (!leaves_home(decision, type, home)) return FALSE;
                   webkit_policy_decision_ignore(decision);
                   return TRUE;
                 });
  // WebKit would replace the page with its error page.
  connect_signal(view, "load-failed", [home](WebKitWebView*, WebKitLoadEvent, const char* uri, GError*) -> gboolean {
    return !is_home(uri, home);
  });
  // about:blank has no response to refuse.
  connect_signal(view, "load-changed", [view, home](WebKitWebView*, WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_COMMITTED && !is_home(webkit_web_view_get_uri(view), home)) return_home(view, home, 0);
  });
  connect_signal(view, "web-process-terminated", [view, home](WebKitWebView*, WebKitWebProcessTerminationReason) {
    return_home(view, home, kReloadDelayMs);
  });
  connect_signal(view, "create", [permissions](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    unless_error([&] { open_permitted_url(permissions, uri); });
    return nullptr;
  });
}

}  // namespace velmora::shell
