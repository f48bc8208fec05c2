#include "runtime/tool_environment.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

TEST(AugmentedPath, PutsTheUsersToolsFirstAndTheInheritedPathLast) {
  const std::string fixed = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  test::Sandbox sandbox;
  const std::string home = sandbox.home();
  const std::string node = sandbox.make_directory("home/.nvm/versions/node/v20/bin");
  sandbox.write("home/.nvm/versions/node/broken/bin", "");
  sandbox.set_env("PATH", "/usr/bin:/mine");
  EXPECT_EQ(build_augmented_path(),
            home + "/.local/bin:" + home + "/.cargo/bin:" + home + "/bin:" + node + ":" + fixed + ":/usr/bin:/mine");

  sandbox.set_env("HOME", "/not-utf8-\xFF");
  sandbox.set_env("PATH", "");
  EXPECT_EQ(build_augmented_path(), fixed);
}

}  // namespace
}  // namespace velmora::rt
