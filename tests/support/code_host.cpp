/*
 * Sets up a bare repository and a `gh` script that logs its arguments in the sandbox, which the
 * other methods then read back or disable.
 */
#include "support/code_host.hpp"

#include "base/text.hpp"

namespace velmora::test {

CodeHost::CodeHost(const Sandbox& sandbox, const GitRepo& project) : sandbox_(sandbox) {
  project.git({"init", "--bare", path()});
  project.git({"remote", "add", "origin", path()});
  sandbox.write("gh-arguments", "");
  sandbox.install_program("gh", concat(R"(printf '%s\0' "$@" >> "$SANDBOX/gh-arguments"; echo )", kPullRequestAddress));
}

std::string CodeHost::last_commit(const std::string& branch) const {
  return git_in(path(), {"for-each-ref", "--format=%(subject)", "refs/heads/" + branch});
}

std::vector<std::string> CodeHost::gh_arguments() const {
  const std::string recorded = sandbox_.read("gh-arguments");
  const auto arguments = split(recorded, '\0');
  // Every argument ends with a NUL, so "a\0b\0" splits into "a", "b" and an empty piece, dropped
  // here.
  return {arguments.begin(), arguments.end() - 1};
}

void CodeHost::uninstall_gh() const { sandbox_.write("home/.local/bin/gh", "#!/no/such/interpreter\n"); }

}  // namespace velmora::test
