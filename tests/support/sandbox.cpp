/*
 * Builds a temporary directory tree for a test, points the process environment into it and undoes
 * both on destruction. Variable changes go through set_env(), which notes the earlier value before
 * overwriting it; the destructor plays those notes back and then removes the tree. The file
 * helpers resolve their argument with path(). The environment belongs to the whole process, so
 * sandboxes whose lifetimes overlap must end in reverse order of creation.
 */
#include "support/sandbox.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/directories.hpp"
#include "base/environment.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/uuid.hpp"

namespace velmora::test {
namespace {

void put_env(const std::string& name, const std::optional<std::string>& value) {
  // An absent value unsets the variable, which programs can tell apart from an empty one.
  value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

}  // namespace

// The temporary directory can itself be a symbolic link, as /tmp is on macOS; resolving it first
// lets these paths match ones that other code has resolved.
Sandbox::Sandbox() : root_(join_path(canonical_path(std::filesystem::temp_directory_path()), "velmora-" + new_uuid())) {
  write("home/.gitconfig", "[user]\nname = Test\nemail = test@example.invalid\n[init]\ndefaultBranch = main\n");
  set_env("SANDBOX", root_);
  set_env("HOME", home());
  // The inherited PATH stays behind the sandbox's directory, so an installed script shadows a
  // system program of the same name while the rest are still found.
  set_env("PATH", make_directory("home/.local/bin") + ":" + env_bytes("PATH").value_or("/usr/bin:/bin"));
  set_env("GIT_CONFIG_NOSYSTEM", "1");
  // Git ranks variables such as GIT_AUTHOR_NAME above the configuration file, so an inherited one
  // would replace the identity written above.
  for (const char* name :
       {"USERPROFILE", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VELMORA_EFFORT", "VELMORA_PERMISSION_MODE",
        "VELMORA_TASK_TIMEOUT_SECS", "VELMORA_MOCK_MODE", "VELMORA_MOCK_RUNNER", "ANTHROPIC_API_KEY",
        "ANTHROPIC_AUTH_TOKEN", "GH_TOKEN", "GITHUB_TOKEN", "GIT_DIR", "GIT_CONFIG_GLOBAL", "GIT_AUTHOR_NAME",
        "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"}) {
    set_env(name, std::nullopt);
  }
}

Sandbox::~Sandbox() {
  for (const auto& [name, value] : original_env_) put_env(name, value);
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string Sandbox::path(std::string_view relative) const {
  return relative.empty() ? root_ : join_path(root_, relative);
}

std::string Sandbox::make_directory(std::string_view relative) const {
  create_directories(path(relative));
  return path(relative);
}

std::string Sandbox::write(std::string_view relative, std::string_view content) const {
  create_directories(*parent_path(path(relative)));
  write_whole_file(path(relative), content);
  return path(relative);
}

std::string Sandbox::link(std::string_view relative, const std::string& target) const {
  create_directories(*parent_path(path(relative)));
  std::filesystem::create_symlink(target, path(relative));
  return path(relative);
}

std::string Sandbox::read(std::string_view relative) const { return read_whole_file(path(relative)); }

bool Sandbox::exists(std::string_view relative) const { return path_exists(path(relative)); }

std::string Sandbox::install_program(std::string_view name, std::string_view script) const {
  std::string program = write(concat("home/.local/bin/", name), concat("#!/bin/bash\n", script, "\n"));
  ::chmod(program.c_str(), 0755);
  return program;
}

void Sandbox::set_env(const std::string& name, const std::optional<std::string>& value) {
  // try_emplace keeps the first note. If a test sets HOME again after the constructor did, the
  // value from before the sandbox is still the one restored.
  original_env_.try_emplace(name, env_bytes(name.c_str()));
  put_env(name, value);
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The deadline is checked only after a failed attempt, so the condition runs at least once
    // even with a limit of zero.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace velmora::test
