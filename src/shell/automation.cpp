/*
 * Tells from the environment whether a driver is to control the process, and prepares a view's web
 * context for that. Each session that starts is given the product name and, when it asks for a web
 * view, the existing one.
 */
#include "shell/automation.hpp"

#include "shell/glib_support.hpp"

namespace velmora::shell {

// g_strcmp0 accepts null, so an unset variable simply counts as no.
bool started_for_automation() { return g_strcmp0(g_getenv("VELMORA_AUTOMATION"), "1") == 0; }

void allow_automation(WebKitWebView* view, const Identity& identity) {
  WebKitWebContext* web_context = webkit_web_view_get_context(view);
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  // The handler runs after this function has returned, so it holds its own copy of the name.
  connect_signal(web_context, "automation-started",
                 [view, name = identity.product_name](WebKitWebContext*, WebKitAutomationSession* session) {
                   WebKitApplicationInfo* info = webkit_application_info_new();
                   webkit_application_info_set_name(info, name.c_str());
                   webkit_automation_session_set_application_info(session, info);
                   // The session has taken its own reference to the info; this gives up the one
                   // from its creation.
                   webkit_application_info_unref(info);
                   connect_signal(session, "create-web-view", [view](WebKitAutomationSession*) { return view; });
                 });
  // The driver ends its session by closing the view, and kills a process that stays, before any clean-up.
  connect_signal(view, "close", [](GtkWidget* closed) { gtk_widget_destroy(gtk_widget_get_toplevel(closed)); });
}

}  // namespace velmora::shell
