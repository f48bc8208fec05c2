#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmora::test {

/// How long a test waits for something that should happen at once; generous, for a loaded machine.
inline constexpr std::chrono::seconds kPatience(60);

/// A temporary folder with a `HOME` of its own (holding a git identity) and without the application's environment
/// variables. Everything is removed and restored afterwards.
class Sandbox {
 public:
  Sandbox();
  Sandbox(const Sandbox&) = delete;
  ~Sandbox();

  /// The canonical path of `relative` inside the sandbox; an absolute path stays as it is.
  std::string path(std::string_view relative = "") const;
  std::string home() const { return path("home"); }

  /// These create missing parents and answer the full path.
  std::string make_directory(std::string_view relative) const;
  std::string write(std::string_view relative, std::string_view content) const;
  std::string link(std::string_view relative, const std::string& target) const;

  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;

  /// Installs a bash script in `~/.local/bin`, which is first on `PATH`. `$SANDBOX` names the sandbox inside it.
  std::string install_program(std::string_view name, std::string_view script) const;

  /// No value removes the variable.
  void set_env(const std::string& name, const std::optional<std::string>& value);

 private:
  std::string root_;
  std::map<std::string, std::optional<std::string>> original_env_;
};

/// Polls until the condition holds; false when it has not within `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

/// The text of the Error that `step` throws, or "<no error>".
template <class Step>
std::string error_of(Step step) {
  try {
    step();
  } catch (const Error& error) {
    return error.text();
  }
  return "<no error>";
}

/// Poisons a Guarded the way a defect would.
template <class Guarded>
void poison(Guarded& guarded) {
  try {
    guarded.with([](auto&) { throw std::logic_error("defect"); });
  } catch (const std::logic_error&) {
  }
}

}  // namespace velmora::test
