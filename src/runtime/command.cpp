#include "runtime/command.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "runtime/survivors.hpp"

namespace velmora::rt {
namespace {

void check(int error) {
  if (error != 0) throw OsError(error);
}

std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : command.env) {
    const std::string prefix = name + '=';
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    if (value) entries.push_back(prefix + *value);
  }
  // Last, so that no command can shed it.
  if (const auto mark = started_process_mark()) {
    const std::string prefix = std::string(kInstanceMarkVariable) + '=';
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    entries.push_back(*mark);
  }
  return entries;
}

/// posix_spawnp would search the application's `PATH` instead of the child's.
std::string resolve_program(const Command& command, const std::vector<std::string>& environment) {
  if (contains(command.program, '/')) return command.program;
  constexpr std::string_view kPath = "PATH=";
  const auto entry = std::find_if(environment.begin(), environment.end(),
                                  [&](const std::string& candidate) { return candidate.starts_with(kPath); });
  const std::string search_path = entry == environment.end() ? "/bin:/usr/bin" : entry->substr(kPath.size());

  int failure = ENOENT;
  for (const std::string_view directory : split(search_path, ':')) {
    const std::string candidate = join_path(directory.empty() ? "." : directory, command.program);
    const std::string seen_from_here = join_path(command.directory.value_or(""), candidate);
    if (!is_regular_file(seen_from_here)) continue;
    if (::access(seen_from_here.c_str(), X_OK) == 0) return candidate;
    failure = EACCES;
  }
  throw OsError(failure);
}

/// A file in memory that holds the text, read from its start.
UniqueFd input_file(std::string_view text) {
  UniqueFd file(::memfd_create("velmora-input", MFD_CLOEXEC));
  if (!file) throw OsError(errno);
  write_all(file.get(), text);
  if (::lseek(file.get(), 0, SEEK_SET) != 0) throw OsError(errno);
  return file;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& string : strings) {
    if (contains(string, '\0')) throw OsError(EINVAL);
    pointers.push_back(string.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnSettings {
 public:
  SpawnSettings() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }

  /// A session leader that opens a terminal gets it as its controlling terminal.
  void use_terminal(const std::string& device) {
    open(STDIN_FILENO, device.c_str());
    duplicate(STDIN_FILENO, STDOUT_FILENO);
    duplicate(STDIN_FILENO, STDERR_FILENO);
  }

  void redirect(int stream, Command::Stdio to, int pipe = -1) {
    if (to == Command::Stdio::kNull) open(stream, "/dev/null");
    if (to == Command::Stdio::kPipe) duplicate(pipe, stream);
  }

  /// The file must stay open until the child has been spawned.
  void read_from(int stream, const UniqueFd& file) { duplicate(file.get(), stream); }

  void change_directory(const std::string& directory) {
    check(::posix_spawn_file_actions_addchdir_np(&actions_, system_path(directory)));
  }

  /// The child inherits neither the signals that the toolkit ignores or blocks nor descriptors that a library opened
  /// without close-on-exec.
  void start_clean(Command::Grouping grouping) {
    check(::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
    sigset_t signals;
    ::sigemptyset(&signals);
    check(::posix_spawnattr_setsigmask(&attributes_, &signals));
    ::sigfillset(&signals);
    check(::posix_spawnattr_setsigdefault(&attributes_, &signals));
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (grouping == Command::Grouping::kOwnGroup) flags |= POSIX_SPAWN_SETPGROUP;
    if (grouping == Command::Grouping::kOwnSession) flags |= POSIX_SPAWN_SETSID;
    check(::posix_spawnattr_setflags(&attributes_, flags));
  }

  pid_t spawn(const std::string& program, std::vector<std::string> argv, std::vector<std::string> environment) {
    pid_t pid = 0;
    check(::posix_spawn(&pid, system_path(program), &actions_, &attributes_, c_strings(argv).data(),
                        c_strings(environment).data()));
    return pid;
  }

 private:
  void open(int stream, const char* path) {
    check(::posix_spawn_file_actions_addopen(&actions_, stream, path, O_RDWR, 0));
  }
  void duplicate(int from, int to) { check(::posix_spawn_file_actions_adddup2(&actions_, from, to)); }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

pid_t launch(const Command& command, const LaunchStreams& streams) {
  SpawnSettings settings;
  const bool on_terminal = !streams.terminal.empty();
  UniqueFd input;
  if (on_terminal) {
    settings.use_terminal(streams.terminal);
  } else {
    settings.redirect(STDOUT_FILENO, command.out, streams.out_pipe);
    settings.redirect(STDERR_FILENO, command.err, streams.err_pipe);
    if (command.input) {
      input = input_file(*command.input);
      settings.read_from(STDIN_FILENO, input);
    } else {
      settings.redirect(STDIN_FILENO, command.inherit_stdin ? Command::Stdio::kInherit : Command::Stdio::kNull);
    }
  }
  if (command.directory) settings.change_directory(*command.directory);
  settings.start_clean(on_terminal ? Command::Grouping::kOwnSession : command.grouping);

  std::vector<std::string> environment = child_environment(command);
  const std::string program = resolve_program(command, environment);
  std::vector<std::string> argv{command.program};
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  return settings.spawn(program, std::move(argv), std::move(environment));
}

}  // namespace velmora::rt
