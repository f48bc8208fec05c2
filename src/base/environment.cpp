/*
 * Reads environment variables and the user database, copying each value so that callers hold no
 * pointers into system storage.
 */
#include "base/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/utf8.hpp"

namespace velmora {

std::optional<std::string> env_bytes(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

std::optional<std::string> env_text(const char* name) {
  auto value = env_bytes(name);
  return value && is_valid_utf8(*value) ? value : std::nullopt;
}

std::optional<std::string> home_directory() {
  // A HOME that is not valid UTF-8 falls through to USERPROFILE; an empty one is returned as it
  // is.
  auto home = env_text("HOME");
  return home ? home : env_text("USERPROFILE");
}

std::optional<UserAccount> current_user_account() {
  passwd entry{};
  passwd* found = nullptr;
  // Holds the strings that entry points into, so they are copied out before it is destroyed.
  std::vector<char> strings(16384);
  ::getpwuid_r(::getuid(), &entry, strings.data(), strings.size(), &found);
  if (found == nullptr) return std::nullopt;
  return UserAccount{.home = entry.pw_dir, .shell = entry.pw_shell};
}

}  // namespace velmora
