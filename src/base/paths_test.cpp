/*
 * Pins down how a path splits into parent, name and extension, and when one path counts as lying
 * within another, by a table of cases and a few direct checks.
 */
#include "base/paths.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Paths, SeeOnlyComponents) {
  constexpr std::nullopt_t none = std::nullopt;
  const struct {
    std::string path;
    // Nothing and an empty string differ here: "a." has an empty extension, while "/a" has none.
    std::optional<std::string> parent, name, extension;
  } cases[] = {
      {"/a/b.tar.gz", "/a", "b.tar.gz", "gz"},
      {"/a//b/./", "/a", "b", none},
      {"/a", "/", "a", none},
      {"//", none, none, none},
      {"", none, none, none},
      {".env", "", ".env", none},
      {"./a.", ".", "a.", ""},
      {".", "", none, none},
      {"a/..", "a", none, none},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.path);
    EXPECT_EQ(parent_path(expected.path), expected.parent);
    EXPECT_EQ(file_name(expected.path), expected.name);
    EXPECT_EQ(file_extension(expected.path), expected.extension);
  }
}

TEST(Paths, WithinMeansWholeComponents) {
  EXPECT_TRUE(is_within("/p/app", "/p/app/"));
  EXPECT_TRUE(is_within("/p/./app//sub", "/p/app"));
  EXPECT_TRUE(is_within("/p", "/"));
  // A bare prefix test would answer true, since "/p/app2" starts with "/p/app".
  EXPECT_FALSE(is_within("/p/app2", "/p/app"));
  EXPECT_FALSE(is_within("/p", "/p/app"));
  EXPECT_FALSE(is_within("p/app", "/p"));
}

}  // namespace
}  // namespace velmora
