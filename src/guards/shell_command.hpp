#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::guards {

struct CommandLine {
  std::string program;
  std::vector<std::string> args;
};

/// Checks a command line that the user typed and splits it into words, to be started without a shell. Throws Error for
/// metacharacters that chain or substitute commands, and for an interpreter given inline code, also behind wrappers
/// such as `sudo` and `env`.
CommandLine validate_shell_command(std::string_view line);

}  // namespace velmora::guards
