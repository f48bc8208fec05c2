#pragma once

#include <string>
#include <string_view>

namespace velmora::guards {

/// The check that every command applies to a path from the user interface before it touches the file system there or
/// starts a program in it. Answers the resolved path, which the command uses from then on; throws Error with the
/// refusal when either what the path says or what it resolves to is forbidden.
std::string validate_path(std::string_view path);

/// validate_path() for the folder in which an agent is about to work. Also refuses an empty or relative path, which
/// would mean the application's own working directory, and the root.
std::string validate_agent_folder(std::string_view folder);

/// Trims the path and replaces a leading "~" or "~/" by the home directory.
std::string expand_tilde(std::string_view path);

/// The system's own folders, such as /etc and /proc, and everything in them.
bool is_protected_path(std::string_view path);

/// Credentials, keys, shell start-up files and git's hooks and configuration. Expects "/" as the separator.
bool is_sensitive_path(std::string_view path);

/// Whether any component is a reserved device name such as CON or LPT1, with or without an extension.
bool has_reserved_name(std::string_view path);

}  // namespace velmora::guards
