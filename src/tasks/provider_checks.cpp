#include "tasks/provider_checks.hpp"

#include <chrono>

#include "base/environment.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "runtime/child.hpp"
#include "runtime/tool_environment.hpp"
#include "tasks/providers.hpp"

namespace velmora::tasks {
namespace {

/// A version is one short line; a program that says more, or never ends, is not asked to finish.
constexpr std::size_t kVersionBytes = 4096;
constexpr std::chrono::seconds kVersionDeadline(10);

/// The first line that the command prints, when it succeeds.
rt::Task<std::optional<std::string>> read_version(rt::Command command) {
  const rt::Output output =
      co_await rt::run_command(std::move(command), rt::after(kVersionDeadline), {}, kVersionBytes);
  if (!output.success()) co_return std::nullopt;
  const std::string_view text = trim(output.out);
  co_return std::string(trim(text.substr(0, text.find('\n'))));
}

rt::Command claude_version_command() {
  rt::Command command{.program = "claude", .args = {"--version"}};
  std::vector<std::string> search_path;
  if (const auto inherited = env_bytes("PATH")) search_path.push_back(*inherited);
  if (const auto home = env_bytes("HOME")) {
    if (contains(*home, ':')) return command;  // no search path can name such a folder
    search_path.insert(search_path.end(), {join_path(*home, ".cargo/bin"), join_path(*home, ".local/bin")});
  }
  search_path.insert(search_path.end(), {"/usr/local/bin", "/opt/homebrew/bin"});
  command.set_env("PATH", join(search_path, ":"));
  return command;
}

/// Where the CLI keeps a subscription's login. Its `~/.claude.json` tells nothing: any run creates it, signed in or
/// not.
std::optional<std::string> credentials_file() {
  if (const auto folder = env_text("CLAUDE_CONFIG_DIR"); has_text(folder))
    return join_path(*folder, ".credentials.json");
  const auto home = env_text("HOME");
  if (!home) return std::nullopt;
  return join_path(*home, ".claude/.credentials.json");
}

bool has_claude_credentials() {
  for (const char* variable : {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN"}) {
    if (env_text(variable)) return true;
  }
  const auto file = credentials_file();
  return file && path_exists(*file);
}

}  // namespace

rt::Task<ProviderHealth> check_provider_health(std::string provider) {
  if (const std::string_view text = trim(provider); to_ascii_lower(text).starts_with(kCustomProviderPrefix)) {
    validate_custom_provider(text.substr(kCustomProviderPrefix.size()));
  }
  const auto runner = create_agent_runner(provider);
  ProviderHealth health{.provider = runner->name(), .executable = runner->command("ping", "", "").program};
  health.version = co_await read_version(rt::tool_command(health.executable, {"--version"}));
  health.installed = health.version.has_value();
  co_return health;
}

rt::Task<ClaudeCliStatus> check_claude_cli() {
  ClaudeCliStatus status;
  status.version = co_await read_version(claude_version_command());
  status.installed = status.version.has_value();
  if (status.installed) status.path = "claude";
  status.authenticated = has_claude_credentials();
  co_return status;
}

}  // namespace velmora::tasks
