/*
 * Checks when a Markdown fence around an agent's answer is cut away and when it is kept as part of
 * the file.
 */
#include "worktrees/conflict_resolution.hpp"

#include <gtest/gtest.h>

namespace velmora::worktrees {
namespace {

TEST(WithoutFence, TakesWhatIsBetweenTheOutermostFences) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" plain\n", " plain\n"},
      {"```ts\ncode\n```\n", "code\n"},
      {"Here it is:\n```\ncode\n```\nDone.", "code\n"},
      {"```ts\nnever closed\n", "never closed\n"},
      {"```one line```", "one line"},
  };
  for (const auto& [answer, text] : cases) EXPECT_EQ(without_fence(answer, "a file without fences"), text);
}

TEST(WithoutFence, KeepsTheFilesOwnFences) {
  const std::string readme = "# Title\n```sh\nmake\n```\nThe end.\n";
  EXPECT_EQ(without_fence(readme, readme), readme);
  // The answer is wrapped while the readme itself is not, so only the outer pair goes.
  EXPECT_EQ(without_fence("```markdown\n" + readme + "```\n", readme), readme);

  // This file itself begins and ends with a fence, so the answer is kept whole.
  const std::string sample = "```sh\nmake\n```\n";
  EXPECT_EQ(without_fence(sample, sample), sample);
}

}  // namespace
}  // namespace velmora::worktrees
