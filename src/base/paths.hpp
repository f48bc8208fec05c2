#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Paths as text, without looking at the file system. Unlike std::filesystem, these see only components: repeated and
/// trailing separators and inner "." mean nothing, so "/a/b/" and "/a/./b" both have the parent "/a" and the name "b".
namespace velmora {

inline bool is_absolute(std::string_view path) { return path.starts_with('/'); }

/// "/" first for an absolute path, "." first for a path that starts with it, then the names and every "..".
std::vector<std::string_view> path_components(std::string_view path);

/// An absolute `tail` replaces `base`.
std::string join_path(std::string_view base, std::string_view tail);

/// The path without its last component: "" for a lone name, nothing for the root and for the empty path.
std::optional<std::string> parent_path(std::string_view path);

/// The last component, when it is a plain name.
std::optional<std::string_view> file_name(std::string_view path);

/// What follows the last "." of the name, unless that dot is the name's first character.
std::optional<std::string_view> file_extension(std::string_view path);

/// Whether `path` is `root` or lies below it, by whole components: /p/app2 is not within /p/app.
bool is_within(std::string_view path, std::string_view root);

}  // namespace velmora
