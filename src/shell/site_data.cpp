/*
 * Fetches the records of all website data, picks those of loopback hosts and has them removed. One
 * heap object, Forgetting, is handed from callback to callback as their user data, and its
 * destruction reports the end.
 */
#include "shell/site_data.hpp"

#include <string_view>

#include "base/text.hpp"
#include "shell/glib_support.hpp"

namespace velmora::shell {
namespace {

constexpr auto kAllData = WEBKIT_WEBSITE_DATA_ALL;

/// WebKit files website data by host name, whatever the port.
bool is_loopback(std::string_view host) {
  // An IPv6 host matches with or without brackets. The dot in the suffix lets "app.localhost"
  // match but not "mylocalhost".
  constexpr std::string_view kHosts[] = {"localhost", "127.0.0.1", "::1", "[::1]"};
  return is_one_of(host, kHosts) || host.ends_with(".localhost");
}

struct Forgetting {
  ObjectPtr<WebKitWebsiteDataManager> manager;
  std::function<void()> done;
  GList* records = nullptr;

  // Runs on each way out, also when nothing matched or a step failed. `done` must hold a function:
  // an empty one would throw out of a destructor and end the process.
  ~Forgetting() {
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    done();
  }
};

void on_removed(GObject* manager, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Forgetting> forgetting(static_cast<Forgetting*>(data));
  webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
}

void on_fetched(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Forgetting> forgetting(static_cast<Forgetting*>(data));
  GList* all = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
  for (GList* entry = all; entry != nullptr; entry = entry->next) {
    auto* record = static_cast<WebKitWebsiteData*>(entry->data);
    if (is_loopback(webkit_website_data_get_name(record))) {
      // Takes a reference of its own, because the whole fetched list is released below.
      forgetting->records = g_list_prepend(forgetting->records, webkit_website_data_ref(record));
    }
  }
  g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  if (forgetting->records == nullptr) return;
  webkit_website_data_manager_remove(forgetting->manager.get(), kAllData, forgetting->records, nullptr, on_removed,
                                     forgetting.release());
}

}  // namespace

void forget_loopback_sites(WebKitWebView* view, std::function<void()> done) {
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view);
  auto* forgetting = new Forgetting{
      ObjectPtr<WebKitWebsiteDataManager>(WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(manager))), std::move(done)};
  webkit_website_data_manager_fetch(manager, kAllData, nullptr, on_fetched, forgetting);
}

}  // namespace velmora::shell
