#include "workspace/desktop.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "workspace/web_url.hpp"

namespace velmora::workspace {
namespace {

constexpr std::string_view kWebPrefixes[] = {"http://", "https://"};

bool has_control_character(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    if (is_control(next_character(text, position))) return true;
  }
  return false;
}

void check_address(std::string_view url) {
  if (url.empty() || url.starts_with('-') || has_control_character(url)) throw Error("URL inválida");
  if (!starts_with_any(url, kWebPrefixes)) throw Error("URL inválida: apenas http:// e https:// são permitidos");
  try {
    check_web_url(url);
  } catch (const Error& error) {
    throw Error("URL inválida: " + error.text());
  }
}

}  // namespace

rt::Task<> send_native_notification(std::string title, std::string message) {
  // Notification servers read the body as markup, where a squad's name or an error text could hide itself or load a
  // picture. Without "--", a text that starts with "-" would be read as an option.
  const std::string body = replace_all(replace_all(replace_all(message, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
  const rt::Command command{.program = "notify-send", .args = {"--", title, body}};
  co_await rt::run_command(command);
}

rt::Task<> open_external(std::string url, ipc::AppHandle& app) {
  const std::string address(trim(url));
  check_address(address);
  co_await rt::run_blocking([&] { app.host().open_url(address); });
}

}  // namespace velmora::workspace
