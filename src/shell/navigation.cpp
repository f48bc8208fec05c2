#include "shell/navigation.hpp"

#include <string_view>
#include <utility>

#include "shell/glib_support.hpp"
#include "shell/opener.hpp"

namespace velmora::shell {
namespace {

/// Keeps a page that crashes as it loads from spinning.
constexpr unsigned kReloadDelayMs = 500;

bool is_home(std::string_view uri, std::string_view home) { return uri.substr(0, uri.find_first_of("?#")) == home; }

/// The scheme, host and port of an address, with the "/" after them.
std::string_view origin_of(std::string_view uri) {
  const std::size_t authority = uri.find("://");
  return authority == uri.npos ? uri : uri.substr(0, uri.find('/', authority + 3) + 1);
}

}  // namespace

struct Navigation::State {
  WebKitWebView* view;
  std::string home;
  bool page_may_reload;
  std::function<void()> on_new_page;
  /// The shell has sent the top frame home and the response has not come yet. The first load is the shell's own.
  bool going_home = true;

  void go_home(unsigned delay_ms = 0) {
    post_to_ui_thread(
        [this] {
          going_home = true;
          webkit_web_view_load_uri(view, home.c_str());
        },
        delay_ms);
  }

  /// WebKit does not say which frame a navigation is for until its response arrives.
  bool refuses(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const std::string_view uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
    // WebKit does not apply frame-ancestors to the application's own scheme, whose pages and files no frame may show.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return uri.starts_with(origin_of(home));
    if (!is_home(uri, home)) return true;
    // Only the load that the shell started uses up its leave, whatever was refused before it arrived.
    return !std::exchange(going_home, false) && !page_may_reload;
  }
};

Navigation::Navigation(WebKitWebView* view, std::string home, const Permissions& permissions, bool page_may_reload,
                       std::function<void()> on_new_page)
    : state_(std::make_shared<State>(State{view, std::move(home), page_may_reload, std::move(on_new_page)})) {
  // The handlers hold the state, and the view holds them.
  const std::shared_ptr<State> state = state_;
  connect_signal(view, "decide-policy",
                 [state](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
                   if (!state->refuses(decision, type)) return FALSE;
                   webkit_policy_decision_ignore(decision);
                   return TRUE;
                 });
  // WebKit would replace the page with its error page.
  connect_signal(view, "load-failed", [state](WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error) {
    return gboolean{
        !is_home(uri, state->home) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)};
  });
  connect_signal(view, "load-changed", [state](WebKitWebView* view, WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // about:blank has no response to refuse.
    if (!is_home(webkit_web_view_get_uri(view), state->home)) return state->go_home();
    // The page before, if any, is gone, and whatever it was talking to with it.
    state->on_new_page();
  });
  connect_signal(view, "web-process-terminated",
                 [state](WebKitWebView*, WebKitWebProcessTerminationReason) { state->go_home(kReloadDelayMs); });
  connect_signal(view, "create", [permissions](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    unless_error([&] { open_permitted_url(permissions, uri); });
    return nullptr;
  });
}

void Navigation::reload() const { state_->go_home(); }

Component webview_component(const Navigation& navigation) {
  const auto reload = [navigation](const boost::json::value&, const ipc::Resolver& resolve) {
    resolve(done());
    navigation.reload();
  };
  return {.name = "webview", .operations = {{"reload", reload}}};
}

}  // namespace velmora::shell
