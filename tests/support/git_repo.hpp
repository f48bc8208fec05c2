#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/sandbox.hpp"

namespace velmora::test {

/// Runs git in `folder` and answers its standard output without the final line end. Throws when git fails.
std::string git_in(const std::string& folder, std::vector<std::string> args);

/// A real repository in the sandbox, on the branch `main`, with one commit that holds `README.md`.
class GitRepo {
 public:
  explicit GitRepo(const Sandbox& sandbox, std::string_view relative = "project");

  std::string path(std::string_view relative = "") const;
  std::string git(std::vector<std::string> args) const { return git_in(path_, std::move(args)); }

  void write(std::string_view file, std::string_view content) const { sandbox_.write(path(file), content); }
  std::string read(std::string_view file) const { return sandbox_.read(path(file)); }

  /// Writes one file and commits it.
  void commit(std::string_view file, std::string_view content, std::string message = "change") const;

  bool has_branch(const std::string& name) const { return !git({"branch", "--list", name}).empty(); }

 private:
  const Sandbox& sandbox_;
  std::string path_;
};

}  // namespace velmora::test
