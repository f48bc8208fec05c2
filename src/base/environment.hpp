#pragma once

#include <optional>
#include <string>

namespace velmora {

/// The variable's bytes, when it is set.
std::optional<std::string> env_bytes(const char* name);

/// The variable's value, when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

/// The folder that `~` stands for: `HOME`, else `USERPROFILE`.
std::optional<std::string> home_directory();

/// The current user's entry in the system's user database.
struct UserAccount {
  std::string home;
  std::string shell;
};
std::optional<UserAccount> current_user_account();

}  // namespace velmora
