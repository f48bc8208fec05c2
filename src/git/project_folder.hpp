#pragma once

#include <string>

namespace velmora::git {

/// Gives a folder `.velmora/` and, when it has none, a default `.gitignore`. Never fails: a folder that cannot be
/// written stays as it was.
void ensure_velmora_gitignore(const std::string& folder);

/// Makes the folder's `.velmora/`, when it has one, ignore itself, whatever the project's own rules say. Never fails.
void hide_velmora_directory(const std::string& folder);

}  // namespace velmora::git
