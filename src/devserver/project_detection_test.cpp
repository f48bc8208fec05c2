/*
 * Runs the detection on folders built in a sandbox, covering the precedence of static roots and
 * the effect of package files.
 */
#include "devserver/project_detection.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace velmora::devserver {
namespace {

TEST(ProjectDetection, TheStaticRootIsTheFirstFolderWithAnIndexFile) {
  const test::Sandbox sandbox;
  // A directory that bears the index file's name must not count, as only a regular file makes a
  // static root.
  sandbox.make_directory("app/dist/index.html");
  EXPECT_EQ(detect_project(sandbox.path("app")).project_type, "unknown");
  EXPECT_EQ(detect_project(sandbox.path("app")).static_root, std::nullopt);

  // Goes from the lowest precedence to the highest. Earlier files stay in place, so each round
  // shows that the new root beats all those before it; the last, "", is the folder itself.
  for (const std::string root : {"build", "public", "dist", ""}) {
    sandbox.write("site/" + root + "/index.html", "");
    const WorkspaceServerInfo project = detect_project(sandbox.path("site"));
    EXPECT_EQ(project.static_root, root);
    EXPECT_EQ(project.project_type, "static");
    EXPECT_TRUE(project.has_index_html);
    EXPECT_FALSE(project.has_package_json);
  }
}

TEST(ProjectDetection, ThePackageFileDecidesTheType) {
  // Each package is tried in a folder without an index file, giving `type`, and in one with it,
  // giving `type_with_index`. They differ only when no framework is found.
  const struct {
    const char* package;
    const char* type;
    const char* type_with_index;
    const char* scripts;
    bool dev_server;
  } cases[] = {
      {R"({"scripts":{"dev":"x"},"dependencies":{"Vite":"5"}})", "vite", "vite", "dev", true},
      {R"({"scripts":{"dev":"next"}})", "next", "next", "dev", true},
      {R"({"dependencies":{"next":"14","vite":"5"},"scripts":{"devel":"x"}})", "vite", "vite", "devel", false},
      {R"({"scripts":{"dev":"vite --open"},"dependencies":{"vitest":"1"}})", "node", "static", "dev", false},
      {R"({"scripts":{"é":"","b":"","Z":"","b":""}})", "node", "static", "Z b é", false},
      {R"({"scripts":["dev"],"name":"vite"})", "vite", "vite", "", false},
      {"[]", "node", "static", "", false},
      {R"({"scripts":{"dev":"vite"},})", "unknown", "static", "", false},
      {"{\"vite\":\"\xff\"}", "unknown", "static", "", false},
  };
  const test::Sandbox sandbox;
  sandbox.write("site/index.html", "");
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.package);
    // Each round overwrites both package files, so no case sees the one before it.
    sandbox.write("app/package.json", expected.package);
    sandbox.write("site/package.json", expected.package);
    const WorkspaceServerInfo project = detect_project(sandbox.path("app"));
    EXPECT_TRUE(project.has_package_json);
    EXPECT_EQ(project.project_type, expected.type);
    // Byte order puts "Z" (0x5A) before "b" (0x62) and "é" (first byte 0xC3) last; the doubled "b"
    // key is expected once.
    EXPECT_EQ(join(project.package_scripts, " "), expected.scripts);
    EXPECT_EQ(has_dev_server(project), expected.dev_server);
    EXPECT_EQ(detect_project(sandbox.path("site")).project_type, expected.type_with_index);
  }
}

}  // namespace
}  // namespace velmora::devserver
