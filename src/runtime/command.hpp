#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::rt {

/// How to start an outside program. No shell is involved.
struct Command {
  enum class Stdio { kNull, kPipe, kInherit };
  enum class Grouping {
    kInherit,
    kOwnGroup,    ///< leads a process group, so that it can be paused and killed as a whole
    kOwnSession,  ///< also has no controlling terminal on which it could prompt
  };

  /// A name without "/" is looked up in the `PATH` that the child gets.
  std::string program;
  std::vector<std::string> args;
  /// The application's own when absent.
  std::optional<std::string> directory;
  /// Changes to the application's environment, applied in order; no value removes the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  bool inherit_stdin = false;
  /// What the child reads on its standard input, to its end, instead of the null device or the inherited one. It can
  /// be of any size: no argument of a command line can hold more than 128 KiB.
  std::optional<std::string> input;
  Stdio out = Stdio::kPipe;
  Stdio err = Stdio::kPipe;
  Grouping grouping = Grouping::kInherit;

  void set_env(std::string name, std::string value) { env.emplace_back(std::move(name), std::move(value)); }
  void remove_env(std::string name) { env.emplace_back(std::move(name), std::nullopt); }
};

/// What becomes a child's standard streams: either a terminal's device or, for the piped ones, the pipes' ends.
struct LaunchStreams {
  std::string terminal;
  int out_pipe = -1;
  int err_pipe = -1;
};

/// The one place that starts processes; Child and Pty own what it starts. Uses posix_spawn, whose cost, unlike a
/// fork's, does not grow with the application's heap. Throws OsError.
pid_t launch(const Command& command, const LaunchStreams& streams);

}  // namespace velmora::rt
