#pragma once

#include "shell/assets.hpp"

namespace velmora::config {

/// Every file of the user interface's build output. embed_assets.mjs generates the definition.
shell::AssetTable embedded_assets();

}  // namespace velmora::config
