#pragma once

#include <optional>
#include <string>
#include <string_view>

/// From a request's target to a file of the static root.
namespace velmora::devserver {

/// The target without its query, percent-decoded once. One that still holds an encoded dot, slash or backslash after
/// that becomes a path that names no file.
std::string decode_request_path(std::string_view target);

/// The canonical path that a decoded request path leads to, a folder standing for its "index.html". It may lie outside
/// the root. Nothing when there is no such entry.
std::optional<std::string> resolve_request_path(std::string_view path, const std::string& root);

/// Whether a canonical path lies below the root with no hidden file or folder on the way.
bool is_within_root(std::string_view path, const std::string& root);

/// is_within_root() for a root that is canonical already.
bool is_within_resolved_root(std::string_view path, const std::string& current_root);

std::string_view mime_type_for_path(std::string_view path);

}  // namespace velmora::devserver
