/*
 * Registers the app scheme with WebKit and answers its requests. serve_assets() builds one Site,
 * which WebKit hands back to serve() with each request; serve() picks a waiting answer, an asset
 * or an error, and respond() sends it with its headers. Only the waiting answers are opened to
 * another origin, that of the page.
 */
#include "shell/app_scheme.hpp"

#include <optional>
#include <string>
#include <utility>

#include "shell/glib_support.hpp"
#include "shell/wire.hpp"

namespace velmora::shell {
namespace {

constexpr const char* kScheme = "app";

struct Site {
  AssetTable assets;
  std::string policy_header;
  FetchedAnswers answers;
  /// The page's origin, which under a development server is not the scheme's own.
  std::string page_origin;
};

void respond(WebKitURISchemeRequest* request, const Site& site, unsigned status, std::string_view mime_type,
             std::string body, bool for_the_page = false) {
  // Once a response has headers, WebKit takes its type from them alone.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Copied into a string because the C function needs a terminating null, which a string_view does
  // not promise.
  soup_message_headers_append(headers, "Content-Type", std::string(mime_type).c_str());
  // No page may frame the application's, nor any of its files: a preview could otherwise run it inside itself.
  soup_message_headers_append(headers, "Content-Security-Policy", "frame-ancestors 'none'");
  soup_message_headers_append(headers, "X-Frame-Options", "DENY");
  if (mime_type == "text/html") {
    // Appended, not replaced: a browser enforces every policy it receives, so the ban on framing
    // stays in force beside the page's own.
    soup_message_headers_append(headers, "Content-Security-Policy", site.policy_header.c_str());
  }
  if (for_the_page) soup_message_headers_append(headers, "Access-Control-Allow-Origin", site.page_origin.c_str());

  // Taken before the body is moved into the stream on the next line.
  const auto size = static_cast<gint64>(body.size());
  const ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes_owning(std::move(body)).get()));
  const ObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  // The response takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const Site& site = *static_cast<const Site*>(data);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const bool is_ours = std::string_view(webkit_uri_scheme_request_get_uri(request)).starts_with(kAssetOrigin);
  try {
    if (is_ours && path.starts_with(wire::kFetchedAnswerPath)) {
      // What follows the prefix is the token. An answer is handed out once, so a second request
      // with the same token ends in the 404 below.
      std::optional<std::string> answer = site.answers(path.substr(wire::kFetchedAnswerPath.size()));
      // The one call that allows the page's origin to read the response, which it needs when the
      // page comes from a development server.
      if (answer) return respond(request, site, SOUP_STATUS_OK, "text/plain; charset=utf-8", std::move(*answer), true);
      return respond(request, site, SOUP_STATUS_NOT_FOUND, "text/plain", "Not found");
    }
    if (std::optional<std::string> content = is_ours ? read_asset(site.assets, path) : std::nullopt) {
      respond(request, site, SOUP_STATUS_OK, mime_type_of(path), std::move(*content));
    } else {
      respond(request, site, SOUP_STATUS_NOT_FOUND, "text/plain", "Not found");
    }
  } catch (const Error& error) {
    // An Error becomes a response of its own, so the request is still finished and the exception
    // does not pass through WebKit's C code.
    respond(request, site, SOUP_STATUS_INTERNAL_SERVER_ERROR, "text/plain", error.text());
  }
}

}  // namespace

void serve_assets(WebKitWebContext* web_context, AssetTable assets, const SecurityPolicy& policy,
                  FetchedAnswers answers, std::string_view page_origin) {
  if (page_origin.ends_with('/')) page_origin.remove_suffix(1);
  // Owned by the registration below, whose last argument deletes it; requests only read it.
  auto* site = new Site{assets, policy_header(policy, assets), std::move(answers), std::string(page_origin)};
  webkit_web_context_register_uri_scheme(web_context, kScheme, serve, site,
                                         [](gpointer site) { delete static_cast<Site*>(site); });
  // Secure for crypto.randomUUID and the clipboard, CORS-enabled for module scripts and workers.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace velmora::shell
