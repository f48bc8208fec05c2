/*
 * Assembles the configuration that the shell starts with: identity, window, icon, content policy,
 * permissions, updater and embedded assets. The helpers each return one fixed part, and
 * `build_generated_context` joins them. The asset table is fetched once and serves twice, as the
 * source of the window icon and as the table handed to the shell.
 */
#include "config/generated_context.hpp"

#include "config/embedded_assets.hpp"

namespace velmora::config {
namespace {

// `script-src` lists no hashes here: `shell::policy_header` adds one for each embedded script,
// after 'self'. The test expects `connect-src` to follow directly, so the order of these entries
// matters. `base-uri` and `form-action` are spelled out because browsers do not fall back to
// `default-src` for them. Port 1420 has to agree with `dev_url` below.
shell::SecurityPolicy security_policy() {
  return {
      {"default-src", "'self' ipc: http://ipc.localhost"},
      {"img-src", "'self' asset: data: https:"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"script-src", "'self'"},
      {"connect-src", "'self' ipc: http://ipc.localhost http://localhost:1420 ws://localhost:1420"},
      // Previews are framed by host name only, never as 127.0.0.1.
      {"frame-src", "'self' http://localhost:*"},
      {"object-src", "'none'"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
  };
}

/// An entry grants an operation; it does not make the shell offer it. The shell has those that the user interface uses.
shell::Permissions permissions() {
  return {
      .operations =
          {
              {"app", {"version", "name", "identifier", "bundle_type", "shell_version", "listeners"}},
              {"event", {"listen", "unlisten", "emit", "emit_to"}},
              {"resources", {"close"}},
              {"webview", {"size", "position", "toggle_devtools", "reload"}},
              {"window", {"size", "position", "state", "theme", "title", "monitors", "toggle_maximize"}},
              {"dialog", {"message", "open", "save"}},
              {"opener", {"open_url", "reveal_item_in_dir"}},
              {"updater", {"check", "download", "install", "download_and_install"}},
          },
      .url_prefixes = {"mailto:", "tel:", "http://", "https://"},
  };
}

// The two key literals join into one base64 text with nothing between them. Decoded, it must be a
// whole minisign public key file, comment line included, which the test checks.
shell::UpdaterSettings updater() {
  return {
      .endpoints = {"https://github.com/ostrel/velmora/releases/latest/download/latest.json"},
      .pubkey =
          "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNUQ4ODY2MzA3NEYzRjMxMApS"
          "V1FROC9OME1HYUlYVG1sTmIvZzdWcmZIWDFyNnNqS3NrRnIyU3hBWGJZQnNMcnFyQTNVTVN4dAo=",
  };
}

}  // namespace

// The icon is read and decoded on each call, and a bundle without "/favicon.png" makes `value()`
// throw. `dev_url` is set only in a build with `VELMORA_DEV_SERVER`.
shell::Context build_generated_context() {
  const shell::AssetTable assets = embedded_assets();
  return {
      .identity = {.product_name = "velmora",
                   .version = "0.1.3",
                   .identifier = "com.ostrel.velmora",
                   .authors = "Velmora Team",
                   .description = "Velmora KRO Desktop Engine"},
      .window = {.label = "main",
                 .url = "index.html",
                 .title = "Velmora KRO",
                 .size = {1150, 760},
                 .minimum_size = {800, 550}},
      // The favicon is a link to icons/32x32.png.
      .default_window_icon = shell::decode_png(shell::read_asset(assets, "/favicon.png").value()),
      .security_policy = security_policy(),
      .permissions = permissions(),
      .updater = updater(),
      .assets = assets,
#ifdef VELMORA_DEV_SERVER
      .dev_url = "http://localhost:1420/",
#endif
  };
}

}  // namespace velmora::config
