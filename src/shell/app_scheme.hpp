#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/assets.hpp"

namespace velmora::shell {

/// Where the web view finds the embedded assets.
inline constexpr std::string_view kAssetOrigin = "app://main/";

/// Serves `assets` under kAssetOrigin as a secure origin, every page with `policy`.
void serve_assets(WebKitWebContext* web_context, AssetTable assets, const SecurityPolicy& policy);

}  // namespace velmora::shell
