#include <gmock/gmock.h>

#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

class Desktop : public test::TestApp, public testing::Test {
 protected:
  json::value notify(std::string_view title, std::string_view message) {
    return call("send_native_notification", {{"title", title}, {"message", message}});
  }
};

TEST_F(Desktop, NotificationTextsAreNeverReadAsOptionsOrByAShell) {
  sandbox.install_program("notify-send", R"(printf '[%s]' "$@" >> "$SANDBOX/shown")");
  EXPECT_EQ(notify("--help", "-u $(id); ação"), nullptr);
  EXPECT_EQ(notify("", ""), nullptr);
  EXPECT_EQ(sandbox.read("shown"), "[--][--help][-u $(id); ação][--][][]");
}

TEST_F(Desktop, TheBodyCarriesNoMarkup) {
  sandbox.install_program("notify-send", R"(printf '[%s]' "$@" > "$SANDBOX/shown")");
  notify("Velmora: <b>a & b</b>", R"(<a href="https://evil.example">x</a><img src="file:///p.png"/> &amp; 1 > 0)");
  EXPECT_EQ(sandbox.read("shown"),
            "[--][Velmora: <b>a & b</b>]"
            R"([&lt;a href="https://evil.example"&gt;x&lt;/a&gt;&lt;img src="file:///p.png"/&gt; &amp;amp; 1 &gt; 0])");
}

TEST_F(Desktop, ANotificationThatCannotBeShownIsNoError) {
  sandbox.install_program("notify-send", "echo 'no daemon' >&2; exit 1");
  EXPECT_EQ(notify("a", "b"), nullptr);
  sandbox.set_env("PATH", sandbox.make_directory("empty"));
  EXPECT_EQ(notify("a", "b"), nullptr);
}

TEST_F(Desktop, AnAddressIsOpenedTrimmedButOtherwiseAsWritten) {
  EXPECT_EQ(call("open_external", {{"url", " \thttp://LOCALHOST:80/a/../b c\n"}}), nullptr);
  call("open_external", {{"url", "https://ação.com.br/€"}});
  EXPECT_THAT(host.opened_urls(), testing::ElementsAre("http://LOCALHOST:80/a/../b c", "https://ação.com.br/€"));

  host.opener_error = "no handler";
  EXPECT_EQ(refusal("open_external", {{"url", "https://example.com"}}), "no handler");
}

TEST_F(Desktop, OnlyPlainWebAddressesReachTheOpener) {
  constexpr std::string_view kInvalid = "URL inválida";
  constexpr std::string_view kOtherScheme = "URL inválida: apenas http:// e https:// são permitidos";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  ", kInvalid},
      {"--new-window", kInvalid},
      {"https://exam\tple.com", kInvalid},
      {{"https://a/\0b", 12}, kInvalid},
      {"https://a/\x7F", kInvalid},
      {"https://a/\u009F", kInvalid},
      {"HTTPS://example.com", kOtherScheme},
      {"http:example.com", kOtherScheme},
      {"file:///etc/passwd", kOtherScheme},
      {"javascript:alert('https://a')", kOtherScheme},
      {"http://", "URL inválida: empty host"},
      {"http://localhost:99999", "URL inválida: invalid port number"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(refusal("open_external", {{"url", url}}), expected) << url;
  EXPECT_THAT(host.opened_urls(), testing::IsEmpty());
}

}  // namespace
}  // namespace velmora::workspace
