#pragma once

#include <string>
#include <vector>

#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace velmora::test {

/// Stands in for the code host: a bare repository as the project's `origin`, and a `gh` that opens any pull request.
class CodeHost {
 public:
  static constexpr const char* kPullRequestAddress = "https://code.example.invalid/pull/7";

  CodeHost(const Sandbox& sandbox, const GitRepo& project);

  std::string path() const { return sandbox_.path("origin.git"); }

  /// The subject of a pushed branch's last commit; empty when there is no such branch.
  std::string last_commit(const std::string& branch) const;

  /// The arguments of every call of `gh` so far.
  std::vector<std::string> gh_arguments() const;

  /// Makes `gh` fail to start, also on a machine that has the real one.
  void uninstall_gh() const;

 private:
  const Sandbox& sandbox_;
};

}  // namespace velmora::test
