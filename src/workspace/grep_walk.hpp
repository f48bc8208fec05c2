#pragma once

#include <string>
#include <string_view>

namespace velmora::workspace {

/// Whether the walk enters this folder, `path` being its full path and `name` its own: it stays out of dependency,
/// build and version-control folders and of those the path guard refuses.
bool is_worth_entering(std::string_view name, const std::string& path);

/// Whether no line of the file may be shown. The walk enters hidden folders, and with no project open it often starts
/// in the user's home.
bool holds_secrets(std::string_view path);

}  // namespace velmora::workspace
