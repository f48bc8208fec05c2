#include "runtime/tool_environment.hpp"

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"

extern char** environ;  // NOLINT: the process's own environment, as POSIX declares it

namespace velmora::rt {
namespace {

/// Words that name a secret wherever they stand in a variable's name: SLACK_TOKEN, STRIPE_SECRET_KEY, DOCKER_PASSWORD,
/// GOOGLE_APPLICATION_CREDENTIALS, MY_API_KEY.
constexpr std::string_view kCredentialWords[] = {"TOKEN",   "SECRET", "PASSWORD",   "PASSWD",     "CREDENTIAL",
                                                 "API_KEY", "APIKEY", "ACCESS_KEY", "PRIVATE_KEY"};

/// Secrets whose names do not say so: registry logins, the agents that sign for the user, password-manager sessions,
/// and the files that hold the accounts of clouds, clusters and databases.
constexpr std::string_view kCredentialNames[] = {
    "NPM_CONFIG__AUTH", "COMPOSER_AUTH",       "SSH_AUTH_SOCK",   "SSH_AGENT_PID", "GPG_AGENT_INFO", "BW_SESSION",
    "KUBECONFIG",       "AZURE_AUTH_LOCATION", "CLOUDSDK_CONFIG", "NETRC",         "PGPASSFILE",     "MYSQL_PWD"};

/// One variable per account or registry, named in the variable.
constexpr std::string_view kCredentialPrefixes[] = {"OP_SESSION_", "POETRY_HTTP_BASIC_", "NPM_CONFIG_//"};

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
  // npm, among others, takes its configuration in either case.
  const std::string upper = to_ascii_upper(name);
  return contains_any(upper, kCredentialWords) || is_one_of(upper, kCredentialNames) ||
         starts_with_any(upper, kCredentialPrefixes);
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
