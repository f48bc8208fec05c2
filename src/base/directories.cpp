/*
 * Finds the per-user data folder and creates directories with their missing parents.
 */
#include "base/directories.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmora {
namespace {

std::optional<std::string> user_data_directory() {
  // A relative value is ignored, as if the variable were unset.
  if (auto data_home = env_bytes("XDG_DATA_HOME"); data_home && is_absolute(*data_home)) return data_home;
  std::string home = env_bytes("HOME").value_or("");
  // An empty HOME counts as missing; only then is the user database asked.
  if (home.empty()) home = current_user_account().value_or(UserAccount{}).home;
  if (home.empty()) return std::nullopt;
  return join_path(home, ".local/share");
}

void create_with_parents(const std::string& path, mode_t mode) {
  if (path.empty() || is_directory(path)) return;
  // Parents come first: for a/b/c with only a present, the call for a/b makes b, then c is made
  // here. Each created level gets the same mode, less the umask.
  if (const auto parent = parent_path(path); parent && !path_exists(*parent)) create_with_parents(*parent, mode);
  if (::mkdir(system_path(path), mode) == 0) return;
  const OsError error = OsError::last();
  // Another process may have made the directory since the check above, which is fine; a file of
  // that name is an error.
  if (error.code() != EEXIST || !is_directory(path)) throw error;
}

}  // namespace

std::string app_data_directory(std::string_view identifier) {
  const auto directory = user_data_directory();
  return directory ? join_path(*directory, identifier) : ".";
}

void create_directories(const std::string& path) { create_with_parents(path, 0777); }

void create_private_directories(const std::string& path) { create_with_parents(path, 0700); }

}  // namespace velmora
