#pragma once

#include <string_view>

namespace velmora::worktrees {

/// A quick test that a conflict's resolution is fit to commit: it is not blank, has no marker left and, going by the
/// path's extension, is valid JSON or source code whose brackets balance. Never looks at the file system.
bool check_resolved_file(std::string_view path, std::string_view text);

}  // namespace velmora::worktrees
