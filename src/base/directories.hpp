#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// Where the application keeps its per-user data: `identifier` under an absolute `XDG_DATA_HOME`, else under
/// `~/.local/share`; the working directory for a user without any home.
std::string app_data_directory(std::string_view identifier);

/// Creates a directory with its missing parents. Throws OsError.
void create_directories(const std::string& path);

/// Like create_directories(), for data that only its owner may read: whatever it creates has mode 0700.
void create_private_directories(const std::string& path);

}  // namespace velmora
