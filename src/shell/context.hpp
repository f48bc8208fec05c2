#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/image.hpp"
#include "shell/permissions.hpp"

namespace velmora::shell {

struct Identity {
  std::string product_name;
  std::string version;
  /// Names the per-user application data directory.
  std::string identifier;
  std::string authors;
  std::string description;
};

/// In logical pixels.
struct Size {
  int width = 0;
  int height = 0;
};

struct WindowSettings {
  std::string label;
  /// The page to show, relative to the application's origin.
  std::string url;
  std::string title;
  Size size;
  Size minimum_size;
};

struct UpdaterSettings {
  /// Addresses of the release manifest.
  std::vector<std::string> endpoints;
  /// A minisign public-key file in Base64.
  std::string pubkey;
  /// Lets the manifest and the artefact come over plain http from this machine itself. Only test programs set it; the
  /// application's configuration cannot, and the shell reads nothing of the updater from the environment or files.
  bool allow_loopback_http = false;
};

/// Everything the shell needs to know of an application. config/ holds Velmora's.
struct Context {
  Identity identity;
  WindowSettings window;
  std::optional<Image> default_window_icon;
  SecurityPolicy security_policy;
  Permissions permissions;
  UpdaterSettings updater;
  AssetTable assets;
  /// In a development build, the origin (ending in "/") that serves the page in place of `assets`.
  std::optional<std::string> dev_url;
};

}  // namespace velmora::shell
