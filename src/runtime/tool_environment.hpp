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

/// Keeps the agent's and the code host's tokens from a command that runs the project's own code.
void remove_credentials(Command& command);

}  // namespace velmora::rt
