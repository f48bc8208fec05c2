#pragma once

#include <string>
#include <vector>

#include "runtime/child.hpp"
#include "runtime/signal.hpp"
#include "runtime/task.hpp"

namespace velmora::worktrees {

/// The working tree that a project folder belongs to. Git names files from the tree's root, which lies above the
/// folder when the project is only a part of its repository.
class Checkout {
 public:
  static rt::Task<Checkout> containing(std::string folder);

  std::string path_of(const std::string& file) const;

  /// Runs git in the root with its messages in English.
  rt::Task<rt::Output> git(std::vector<std::string> args) const;
  rt::Task<bool> git_succeeds(std::vector<std::string> args) const;

  /// git() that, once `stop` fires, kills what git has started (hooks, merge drivers, filters) but not git itself: a
  /// git killed in the middle of its work would leave its locks behind.
  rt::Task<rt::Output> git_stopping_helpers(std::vector<std::string> args, rt::Signal stop) const;

  /// The names that a git command given "-z" prints; none when it cannot run.
  rt::Task<std::vector<std::string>> list_files(std::vector<std::string> args) const;

 private:
  explicit Checkout(std::string root) : root_(std::move(root)) {}

  std::string root_;
};

/// A file's name as an argument of git that means this one file, whatever "-", "*" or ":" it holds.
inline std::string literal_pathspec(const std::string& file) { return ":(literal)" + file; }

}  // namespace velmora::worktrees
