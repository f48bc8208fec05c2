#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The agent CLIs that can run a headless task.
namespace velmora::tasks {

inline constexpr std::string_view kCustomProviderPrefix = "custom:";

/// How to start a provider's program for one prompt.
struct AgentCommand {
  std::string program;
  std::vector<std::string> args;
  /// Its standard input, which is otherwise empty.
  std::optional<std::string> input;
};

class AgentRunner {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  virtual ~AgentRunner() = default;

  virtual std::string name() const = 0;

  /// The model and the effort may be empty.
  virtual AgentCommand command(const std::string& prompt, const std::string& model,
                               const std::string& effort) const = 0;

  /// Set on top of the environment that every task gets.
  virtual Environment env() const { return {}; }
};

/// Never fails: a provider that is unknown or refused becomes `claude`. Reads the current permission mode.
std::unique_ptr<AgentRunner> create_agent_runner(std::string_view provider);

/// Checks what follows "custom:" and answers the allowed program's name. Throws Error with the refusal.
std::string validate_custom_provider(std::string_view text);

}  // namespace velmora::tasks
