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
#include "base/text.hpp"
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

/// Calls twice for an answer as `args` asks, while the page's receive throws once, as a defect of the page could make
/// it; then tells how each call ended, after `label`.
constexpr const char* kFaultyScript = R"(
  const parse = JSON.parse;
  JSON.parse = () => {
    JSON.parse = parse;
    throw new Error("broken receive");
  };
  const outcome = (call) => {
    const ended = call.then((value) => `resolved ${value.length}`, (error) => `rejected ${error}`);
    return Promise.race([ended, new Promise((resolve) => setTimeout(() => resolve("pending"), 20000))]);
  };
  (async () => {
    const first = await outcome(__VELMORA__.invoke("answer", args));
    document.title = `${label}: ${first}; ${await outcome(__VELMORA__.invoke("answer", args))}`;
  })();
</script>)";

/// For an answer of `size` characters, given now or on a later turn of the main loop.
std::string faulty_page(const std::string& label, bool later, std::size_t size) {
  const json::value args = {{"later", later}, {"size", size}};
  return concat("<script>const label = ", to_json_text(json::value(label)), ", args = ", to_json_text(args), ";",
                kFaultyScript);
}

/// Calls when told to, and tells how the call ended.
constexpr const char* kWaitingPage = R"(<script>
  window.go = () =>
    __VELMORA__.invoke("note", { from: "waiting" })
      .then(() => "resolved", (error) => `rejected ${error}`)
      .then((outcome) => (document.title = `done: ${outcome}`));
  document.title = "ready";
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
          if (call.command == "answer") return answer(call);
          if (call.command != "note") return false;
          heard.emplace_back(std::get<json::value>(call.payload).at("from").as_string());
          call.resolve(done());
          return true;
        },
        {}, {});
  }

  ~PageChannelTest() override { gtk_widget_destroy(window); }

  /// Answers with a text of the size asked for, at once or on a later turn of the main loop.
  static bool answer(ipc::Invoke& call) {
    const json::value& args = std::get<json::value>(call.payload);
    ipc::Answer text{.ok = true,
                     .text = to_json_text(json::value(std::string(args.at("size").to_number<std::size_t>(), 'x')))};
    if (!args.at("later").as_bool()) {
      call.resolve(std::move(text));
    } else {
      post_to_ui_thread([resolve = call.resolve, text] { resolve(text); });
    }
    return true;
  }

  void show_window() {
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
  }

  /// The page's title once it begins with `prefix`.
  std::string title_beginning(std::string_view prefix) {
    std::string title;
    iterate_until([&] {
      const char* current = webkit_web_view_get_title(view);
      title = current ? current : "";
      return title.starts_with(prefix);
    });
    return title;
  }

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
  show_window();

  for (const char* address :
       {"app://main/index.html", "http://localhost:5173/", "app://mainly/index.html", "about:blank", "app://main/?x"}) {
    show_page_at(address);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"app://main/index.html", "app://main/?x"}));
}

TEST_F(PageChannelTest, HeedsOnlyMessagesThatBeginWithTheSecret) {
  ASSERT_TRUE(initialized);
  show_window();

  show_page_at("app://main/index.html", kPostingPage);
  EXPECT_EQ(heard, (std::vector<std::string>{"app://main/index.html"}));
}

TEST_F(PageChannelTest, ThePagesOwnScriptsNeverSeeTheSecret) {
  ASSERT_TRUE(initialized);
  show_window();

  show_page_at("app://main/index.html", kPatchingPage);
  EXPECT_EQ(heard, (std::vector<std::string>{"patched", "seen 0"}));
}

TEST_F(PageChannelTest, RejectsACallWhoseAnswerCouldNotBeDelivered) {
  ASSERT_TRUE(initialized);
  show_window();

  struct Case {
    const char* way;
    bool later;
    std::size_t size;
  };
  // Long answers go in parts; the last one carries the call.
  for (const auto& [way, later, size] :
       {Case{"with the reply", false, 10}, Case{"in a batch", true, 10},
        Case{"in parts after the reply", false, 3 << 20}, Case{"in parts", true, 3 << 20}}) {
    SCOPED_TRACE(way);
    webkit_web_view_load_html(view, faulty_page(way, later, size).c_str(), "app://main/index.html");
    EXPECT_EQ(
        title_beginning(std::string(way) + ":"),
        std::string(way) + ": rejected A resposta não pôde ser entregue à página.; resolved " + std::to_string(size));
  }
}

TEST_F(PageChannelTest, RejectsACallThatCouldNotBePosted) {
  ASSERT_TRUE(initialized);
  show_window();

  webkit_web_view_load_html(view, kWaitingPage, "app://main/index.html");
  ASSERT_EQ(title_beginning("ready"), "ready");
  webkit_user_content_manager_unregister_script_message_handler(webkit_web_view_get_user_content_manager(view),
                                                                "velmora");
  webkit_web_view_evaluate_javascript(view, "go()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  const std::string title = title_beginning("done");
  EXPECT_TRUE(title.starts_with("done: rejected ")) << title;
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace velmora::shell
