#include "worktrees/checkout.hpp"

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"

namespace velmora::worktrees {

rt::Task<Checkout> Checkout::containing(std::string folder) {
  const rt::Output way_up = co_await git::read_git(folder, {"rev-parse", "--show-cdup"});
  co_return Checkout(canonical_or_same(join_path(folder, trim(way_up.out))));
}

std::string Checkout::path_of(const std::string& file) const { return join_path(root_, file); }

rt::Task<rt::Output> Checkout::git(std::vector<std::string> args) const {
  return git::read_git(root_, std::move(args));
}

rt::Task<bool> Checkout::git_succeeds(std::vector<std::string> args) const {
  co_return (co_await git(std::move(args))).success();
}

rt::Task<std::vector<std::string>> Checkout::list_files(std::vector<std::string> args) const {
  const rt::Output listed = co_await git(std::move(args));
  std::vector<std::string> files;
  for (const std::string_view file : split(listed.out, '\0')) {
    if (!file.empty()) files.emplace_back(file);
  }
  co_return files;
}

}  // namespace velmora::worktrees
