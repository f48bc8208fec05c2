/*
 * Finds the root of the working tree around a folder and runs git there, so that the names git
 * prints can be joined to that root. The variant with a stop signal pairs the running command with
 * a spawned task that waits for either the stop or the end; the two share git's process id under a
 * mutex.
 */
#include "worktrees/checkout.hpp"

#include <mutex>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"
#include "runtime/process_tree.hpp"
#include "runtime/spawn.hpp"

namespace velmora::worktrees {

rt::Task<Checkout> Checkout::containing(std::string folder) {
  const rt::Output way_up = co_await git::read_git(folder, {"rev-parse", "--show-cdup"});
  // From `/p/sub` git prints `../`, which resolves to `/p`; at the top it prints a blank line,
  // which leaves the folder itself. Link checks elsewhere compare a file's path with its canonical
  // form, so the root has to be canonical.
  co_return Checkout(canonical_or_same(join_path(folder, trim(way_up.out))));
}

std::string Checkout::path_of(const std::string& file) const { return join_path(root_, file); }

rt::Task<rt::Output> Checkout::git(std::vector<std::string> args) const {
  return git::read_git(root_, std::move(args));
}

rt::Task<rt::Output> Checkout::git_stopping_helpers(std::vector<std::string> args, rt::Signal stop) const {
  // The id is looked at under the mutex, and forgotten before git is reaped, so that it never names a stranger.
  struct Running {
    std::mutex mutex;
    pid_t pid = 0;
  };
  const auto running = std::make_shared<Running>();
  const rt::ProcessTracker track = [running](pid_t pid) {
    const std::lock_guard lock(running->mutex);
    running->pid = pid;
    // A shared_ptr given a deleter runs it even for a null pointer, so dropping the last copy
    // clears the id.
    return std::shared_ptr<void>(nullptr, [running](void*) {
      const std::lock_guard lock(running->mutex);
      running->pid = 0;
    });
  };
  rt::Trigger done;
  // Takes parameters instead of captures: a coroutine's frame keeps its parameters, while captures
  // would die with the lambda object.
  const auto stop_helpers = [](std::shared_ptr<Running> running, rt::Signal stop, rt::Signal done) -> rt::Task<> {
    co_await rt::first_of({stop, done});
    if (done.fired()) co_return;
    const std::lock_guard lock(running->mutex);
    rt::kill_descendants(running->pid);
  };
  rt::spawn(stop_helpers(running, stop, done.signal()));
  rt::Command command{.program = "git", .args = std::move(args), .directory = root_};
  command.set_env("LC_ALL", "C");
  co_return co_await rt::run_command(std::move(command), {}, track);
}

rt::Task<bool> Checkout::git_succeeds(std::vector<std::string> args) const {
  co_return (co_await git(std::move(args))).success();
}

rt::Task<std::vector<std::string>> Checkout::list_files(std::vector<std::string> args) const {
  const rt::Output listed = co_await git(std::move(args));
  std::vector<std::string> files;
  for (const std::string_view file : split(listed.out, '\0')) {
    // Each name ends in a null byte, so `a\0b\0` splits into `a`, `b` and an empty piece.
    if (!file.empty()) files.emplace_back(file);
  }
  co_return files;
}

}  // namespace velmora::worktrees
