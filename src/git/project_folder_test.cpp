/*
 * Checks that the default ignore file appears only where nothing has its name, and that an
 * unusable folder raises no error.
 */
#include "git/project_folder.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace velmora::git {
namespace {

TEST(ProjectFolder, GetsADefaultGitignoreOnlyWhereThereIsNothingOfThatName) {
  const test::Sandbox sandbox;
  sandbox.write("own/.gitignore", "mine");
  sandbox.link("dangling/.gitignore", sandbox.path("outside"));
  for (const std::string folder : {"new", "own", "dangling"}) {
    ensure_velmora_gitignore(sandbox.path(folder));
    EXPECT_TRUE(sandbox.exists(folder + "/.velmora"));
  }

  EXPECT_EQ(sandbox.read("new/.gitignore").size(), 311U);
  EXPECT_EQ(sandbox.read("own/.gitignore"), "mine");
  // Writing through the dangling link would have created its target.
  EXPECT_FALSE(sandbox.exists("outside"));
  // A regular file in place of the folder makes both steps fail.
  EXPECT_NO_THROW(ensure_velmora_gitignore(sandbox.write("a-file", "")));
}

}  // namespace
}  // namespace velmora::git
