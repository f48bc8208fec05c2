#include "runtime/tool_environment.hpp"

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"

extern char** environ;  // NOLINT: the process's own environment, as POSIX declares it

namespace velmora::rt {
namespace {

/// The tokens of the agent providers and code hosts that the application works with, of the package registries and of
/// the cloud accounts that a developer's shell commonly holds.
constexpr std::string_view kCredentialNames[] = {
    // agent providers, also those that aider, llm and mods reach
    "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_API_KEY", "AZURE_OPENAI_API_KEY",
    "GEMINI_API_KEY", "GOOGLE_API_KEY", "OPENROUTER_API_KEY", "DEEPSEEK_API_KEY", "MISTRAL_API_KEY", "GROQ_API_KEY",
    "XAI_API_KEY", "COHERE_API_KEY", "TOGETHER_API_KEY", "FIREWORKS_API_KEY", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
    // code hosts
    "GH_TOKEN", "GITHUB_TOKEN", "GH_ENTERPRISE_TOKEN", "GITHUB_ENTERPRISE_TOKEN", "GITLAB_TOKEN", "GL_TOKEN",
    "GITLAB_PRIVATE_TOKEN", "BITBUCKET_TOKEN", "GITEA_TOKEN",
    // package registries
    "NPM_TOKEN", "NODE_AUTH_TOKEN", "YARN_NPM_AUTH_TOKEN", "NPM_CONFIG__AUTH", "NPM_CONFIG__AUTHTOKEN", "PYPI_TOKEN",
    "PYPI_API_TOKEN", "TWINE_PASSWORD", "UV_PUBLISH_TOKEN", "CARGO_REGISTRY_TOKEN", "GEM_HOST_API_KEY", "NUGET_API_KEY",
    "COMPOSER_AUTH", "JSR_TOKEN",
    // cloud accounts
    "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_SECURITY_TOKEN"};

/// Registries that take one token per registry, named in the variable.
constexpr std::string_view kCredentialPrefixes[] = {"POETRY_PYPI_TOKEN_", "POETRY_HTTP_BASIC_", "NPM_CONFIG_//"};

std::string to_ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

}  // namespace

PrintPrompt print_prompt(std::string_view flag, std::string prompt) {
  if (prompt.size() >= kLongestPromptArgument) return {{std::string(flag)}, std::move(prompt)};
  return {{std::string(flag), std::move(prompt)}, std::nullopt};
}

std::string build_augmented_path() {
  std::vector<std::string> entries;
  if (const auto home = env_text("HOME")) {
    entries = {*home + "/.local/bin", *home + "/.cargo/bin", *home + "/bin"};
    const std::string node_versions = *home + "/.nvm/versions/node";
    unless_error([&] {
      for (const DirectoryEntry& version : list_directory(node_versions)) {
        std::string bin = concat(node_versions, "/", version.name, "/bin");
        if (is_directory(bin)) entries.push_back(std::move(bin));
      }
    });
  }
  entries.insert(entries.end(), {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"});
  // An empty entry would mean the working directory, which for most tools is the user's project.
  if (auto inherited = env_text("PATH"); inherited && !inherited->empty()) entries.push_back(std::move(*inherited));
  return join(entries, ":");
}

Command tool_command(std::string program, std::vector<std::string> args, std::optional<std::string> directory) {
  Command command{.program = std::move(program), .args = std::move(args), .directory = std::move(directory)};
  command.set_env("PATH", build_augmented_path());
  return command;
}

bool is_credential_variable(std::string_view name) {
  // npm takes its configuration in either case.
  const std::string upper = to_ascii_upper(name);
  return is_one_of(upper, kCredentialNames) || starts_with_any(upper, kCredentialPrefixes) ||
         (upper.starts_with("CARGO_REGISTRIES_") && upper.ends_with("_TOKEN"));
}

void remove_credentials(Command& command) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (const std::string_view name = variable.substr(0, variable.find('=')); is_credential_variable(name)) {
      command.remove_env(std::string(name));
    }
  }
}

}  // namespace velmora::rt
