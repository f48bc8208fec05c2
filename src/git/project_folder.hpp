#pragma once

#include <string>

namespace velmora::git {

/// Gives a folder `.velmora/` and, when it has none, a default `.gitignore`. Never fails: a folder that cannot be
/// written stays as it was.
void ensure_velmora_gitignore(const std::string& folder);

}  // namespace velmora::git
