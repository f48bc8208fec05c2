#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::workspace {

/// The absolute path that `path` names inside the project folder `root`; it need not exist yet. Throws Error when there
/// is no usable root, when the path leads out of it (through ".." or a symbolic link) or when the path guard refuses
/// it.
std::string resolve_workspace_path(std::string_view path, const std::optional<std::string>& root);

}  // namespace velmora::workspace
