#pragma once

#include <string>

#include "runtime/command.hpp"

/// The environments that the application gives to the outside tools it starts.
namespace velmora::rt {

/// The search path for agent CLIs and other tools: the per-user and package-manager locations first, because a desktop
/// session often starts the application with a minimal `PATH`. Computed afresh at every call.
std::string build_augmented_path();

/// A command that is looked up in, and inherits, the augmented search path.
Command tool_command(std::string program, std::vector<std::string> args, std::optional<std::string> directory = {});

/// Whether an environment variable holds a secret, or leads to one: by its name's words (TOKEN, SECRET, PASSWORD, ...),
/// and by the names of the agents, sessions and account files that say nothing of it. The desktop's variables and the
/// project's own, such as DATABASE_URL or PORT, are not.
bool is_credential_variable(std::string_view name);

/// Keeps those tokens from a command that runs the project's own code.
void remove_credentials(Command& command);

}  // namespace velmora::rt
