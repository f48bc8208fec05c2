#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/command.hpp"

/// The environments that the application gives to the outside tools it starts.
namespace velmora::rt {

/// The search path for agent CLIs and other tools: the per-user and package-manager locations first, because a desktop
/// session often starts the application with a minimal `PATH`. Computed afresh at every call.
std::string build_augmented_path();

/// A command that is looked up in, and inherits, the augmented search path.
Command tool_command(std::string program, std::vector<std::string> args, std::optional<std::string> directory = {});

/// Linux refuses a single argument of 128 KiB or more. A prompt from this size on goes on standard input, from which
/// an agent CLI such as `claude --print` reads it when no argument holds it.
inline constexpr std::size_t kLongestPromptArgument = 64 * 1024;

struct PrintPrompt {
  std::vector<std::string> args;
  /// For standard input.
  std::optional<std::string> input;
};

/// The flag ("-p" or "--print") followed by the prompt, or the flag alone and the prompt as input.
PrintPrompt print_prompt(std::string_view flag, std::string prompt);

/// Whether an environment variable holds a secret, or leads to one: by its name's words (TOKEN, SECRET, PASSWORD, ...),
/// and by the names of the agents, sessions and account files that say nothing of it. The desktop's variables and the
/// project's own, such as DATABASE_URL or PORT, are not.
bool is_credential_variable(std::string_view name);

/// Keeps those tokens from a command that runs the project's own code.
void remove_credentials(Command& command);

}  // namespace velmora::rt
