#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/assets.hpp"

namespace velmora::shell {

/// Where the web view finds the embedded assets.
inline constexpr std::string_view kAssetOrigin = "app://main/";

/// Hands out, once, the long answer that waits under a token.
using FetchedAnswers = std::function<std::optional<std::string>(std::string_view token)>;

/// Serves `assets` under kAssetOrigin as a secure origin, every page with `policy`; and the long answers that wait for
/// the application's page, at `page_origin`, under wire::kFetchedAnswerPath.
void serve_assets(WebKitWebContext* web_context, AssetTable assets, const SecurityPolicy& policy,
                  FetchedAnswers answers, std::string_view page_origin);

}  // namespace velmora::shell
