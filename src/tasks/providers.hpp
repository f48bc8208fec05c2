#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guards/shell_command.hpp"

/// The agent CLIs that can run a headless task.
namespace velmora::tasks {

inline constexpr std::string_view kCustomProviderPrefix = "custom:";

class AgentRunner {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  virtual ~AgentRunner() = default;

  virtual std::string name() const = 0;

  /// The model and the effort may be empty.
  virtual guards::CommandLine command(const std::string& prompt, const std::string& model,
                                      const std::string& effort) const = 0;

  /// Set on top of the environment that every task gets.
  virtual Environment env() const { return {}; }
};

/// Never fails: a provider that is unknown or refused becomes `claude`. Reads the current permission mode.
std::unique_ptr<AgentRunner> create_agent_runner(std::string_view provider);

/// Checks what follows "custom:" and answers the allowed program's name. Throws Error with the refusal.
std::string validate_custom_provider(std::string_view text);

}  // namespace velmora::tasks
