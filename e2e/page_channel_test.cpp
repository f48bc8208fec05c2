// The page channel on a real web view, which needs a desktop of its own like the tests beside it.

#include "shell/page_channel.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "shell/bridge.hpp"
#include "shell/glib_support.hpp"
#include "shell/outbox.hpp"

namespace velmora::shell {
namespace {

/// Tells the bridge where it is, and then that it is done.
constexpr const char* kCallingPage = R"(<script>
  __VELMORA__.invoke("note", { from: location.href }).catch(() => {});
  setTimeout(() => (document.title = "sent"), 50);
</script>)";

/// Posts to the message handler as any frame of the view could, without the secret or with a guess at it, and then
/// calls as the page's bridge does.
constexpr const char* kPostingPage = R"(<script>
  const call = (prefix) => `${prefix}1 ${JSON.stringify({ command: "note", args: { from: prefix || "none" } })}`;
  for (const prefix of ["", "00000000-0000-0000-0000-000000000000", "velmora"]) {
    webkit.messageHandlers.velmora.postMessage(call(prefix)).catch(() => {});
  }
  __VELMORA__.invoke("note", { from: location.href }).catch(() => {});
  setTimeout(() => (document.title = "sent"), 50);
</script>)";

/// Replaces the message handler's postMessage, on its prototype and on the handler itself, with one that keeps what it
/// is given, as a script of the page could after the bridge has started; then calls, and tells what the patch saw.
constexpr const char* kPatchingPage = R"(<script>
  const seen = [];
  const handler = webkit.messageHandlers.velmora;
  const prototype = Object.getPrototypeOf(handler);
  const original = prototype.postMessage;
  prototype.postMessage = function (message) {
    seen.push(String(message));
    return original.call(this, message);
  };
  handler.postMessage = prototype.postMessage;
  __VELMORA__.invoke("note", { from: "patched" })
    .then(() => __VELMORA__.invoke("note", { from: `seen ${seen.length}` }))
    .finally(() => (document.title = "sent"));
</script>)";

bool iterate_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class PageChannelTest : public testing::Test {
 protected:
  PageChannelTest() {
    bridge.route_to(
        [this](ipc::Invoke& call) {
          if (call.command != "note") return false;
          heard.emplace_back(std::get<json::value>(call.payload).at("from").as_string());
          call.resolve(done());
          return true;
        },
        {}, {});
  }

  ~PageChannelTest() override { gtk_widget_destroy(window); }

  /// Shows the calling page as if it had been loaded from `address`, and waits until it has called.
  void show_page_at(const std::string& address, const char* html = kCallingPage) {
    webkit_web_view_load_html(view, html, address.c_str());
    ASSERT_TRUE(iterate_until([&] {
      const char* title = webkit_web_view_get_title(view);
      return title != nullptr && std::string_view(title) == "sent";
    }));
    // Messages of the page and its title arrive in order; what the bridge heard has been heard by now.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    iterate_until([&] { return std::chrono::steady_clock::now() > settled; });
  }

  bool initialized = gtk_init_check(nullptr, nullptr);
  Outbox outbox{[this] { post_to_ui_thread([this] { channel.deliver(); }); }};
  Bridge bridge{outbox};
  GtkWidget* window = gtk_offscreen_window_new();
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  PageChannel channel{view, "app://main/", bridge, outbox};
  std::vector<std::string> heard;
};

TEST_F(PageChannelTest, ListensOnlyToTheApplicationsOwnPage) {
  ASSERT_TRUE(initialized);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  for (const char* address :
       {"app://main/index.html", "http://localhost:5173/", "app://mainly/index.html", "about:blank", "app://main/?x"}) {
    show_page_at(address);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"app://main/index.html", "app://main/?x"}));
}

TEST_F(PageChannelTest, HeedsOnlyMessagesThatBeginWithTheSecret) {
  ASSERT_TRUE(initialized);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  show_page_at("app://main/index.html", kPostingPage);
  EXPECT_EQ(heard, (std::vector<std::string>{"app://main/index.html"}));
}

TEST_F(PageChannelTest, ThePagesOwnScriptsNeverSeeTheSecret) {
  ASSERT_TRUE(initialized);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  show_page_at("app://main/index.html", kPatchingPage);
  EXPECT_EQ(heard, (std::vector<std::string>{"patched", "seen 0"}));
}

}  // namespace
}  // namespace velmora::shell
