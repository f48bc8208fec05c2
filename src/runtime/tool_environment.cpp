#include "runtime/tool_environment.hpp"

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"

namespace velmora::rt {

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

void remove_credentials(Command& command) {
  for (const char* name : {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "GH_TOKEN", "GITHUB_TOKEN"}) {
    command.remove_env(name);
  }
}

}  // namespace velmora::rt
