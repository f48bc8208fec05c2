/*
 * Checks which absolute path comes out for a requested path and a root, and which refusal text
 * comes back otherwise. Each test builds its own sandbox: a project folder, a sibling folder
 * beside it, and one link to either side of the boundary. Accepted paths are compared as whole
 * strings, refusals by the text of the error thrown.
 */
#include "workspace/workspace_path.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace velmora::workspace {
namespace {

using namespace std::string_literals;

constexpr const char* kOutside = "Acesso negado fora do workspace";

class WorkspacePath : public testing::Test {
 protected:
  WorkspacePath() {
    sandbox.write("w/app/src/main.c", "");
    // The sibling's path begins with the root's own text, so a bare string prefix test would take
    // `w/app2/a.txt` for a file inside `w/app`.
    sandbox.write("w/app2/a.txt", "");
    sandbox.link("w/app/inner", root + "/src");
    sandbox.link("w/app/outer", sandbox.path("w/app2"));
  }

  static std::string refusal(std::string_view path, const std::optional<std::string>& root) {
    return test::error_of([&] { resolve_workspace_path(path, root); });
  }

  test::Sandbox sandbox;
  // Must stay below `sandbox`: members are initialised in the order of declaration, and this one
  // calls it.
  const std::string root = sandbox.path("w/app");
};

TEST_F(WorkspacePath, NeedsARealProjectFolderAsRoot) {
  const std::string inside = root + "/src/main.c";
  EXPECT_EQ(refusal(inside, std::nullopt), kOutside);
  for (const char* unusable : {"", "   ", "\u00A0", ".", " . "}) EXPECT_EQ(refusal(inside, unusable), kOutside);
  for (const std::string& system_root : {"/"s, "/usr/.."s, sandbox.link("top", "/")}) {
    EXPECT_EQ(refusal(inside, system_root), "Acesso negado: raiz do sistema não permitida como workspace");
  }
  EXPECT_EQ(refusal(inside, " ~/gone "), "Diretório raiz inválido '~/gone': No such file or directory (os error 2)");
  // The `s` suffix keeps the null byte and the `x` after it; a plain literal would end at the null
  // and leave the valid root.
  EXPECT_EQ(refusal(inside, root + "\0x"s),
            "Diretório raiz inválido '" + root + "\0x': Invalid argument (os error 22)"s);
}

TEST_F(WorkspacePath, AcceptsAnySpellingOfTheRoot) {
  for (const std::string& spelling : {root + "/", " " + root + "\n", root + "/src/..", sandbox.link("alias", root)}) {
    EXPECT_EQ(resolve_workspace_path("src", spelling), root + "/src") << spelling;
  }
  EXPECT_EQ(resolve_workspace_path("~/notes.md", "~"), sandbox.home() + "/notes.md");
}

TEST_F(WorkspacePath, ResolvesWhatStaysInside) {
  // Below a name that does not exist, such as `a`, the `..` steps are dropped instead of undone:
  // `a/../b` gives `/a/b`, not `/b`.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {".", ""},
      {root, ""},
      {" src/main.c ", "/src/main.c"},
      {"../app/./src//", "/src"},
      {"inner/main.c", "/src/main.c"},
      {"inner/new/./deeper/file.c/", "/src/new/deeper/file.c"},
      {"a/../b", "/a/b"},
      {"a/../../../b", "/a/b"},
  };
  for (const auto& [path, below_root] : cases) EXPECT_EQ(resolve_workspace_path(path, root), root + below_root) << path;
}

TEST_F(WorkspacePath, RefusesEveryWayOut) {
  // `outer/..` looks like the root on paper, but the link is followed first, and the parent of
  // `w/app2` is `w`.
  for (const std::string& path : {".."s, "../app2/a.txt"s, "../app2/new.txt"s, sandbox.path("w/app2/a.txt"), "outer"s,
                                  "outer/a.txt"s, "outer/new/file"s, "outer/.."s, "~"s, "/no/such/place"s}) {
    EXPECT_EQ(refusal(path, root), kOutside) << path;
  }
}

TEST_F(WorkspacePath, ANameThatTheGuardTrimsIsNoWayOut) {
  for (const char* path : {".. /", "outer /", "outer\u00A0/."}) EXPECT_EQ(refusal(path, root), kOutside) << path;
}

TEST_F(WorkspacePath, PassesOnTheGuardsRefusal) {
  sandbox.link("w/app/harmless.txt", sandbox.write("w/app/.env", "KEY=1"));
  for (const char* path : {".env", "harmless.txt", ".git/hooks/pre-commit"}) {
    EXPECT_EQ(refusal(path, root), "Acesso negado: arquivos sensíveis de credenciais, chaves ou shell protegidos");
  }
  EXPECT_EQ(refusal("src/main.c\0.png"s, root), "Caminho inválido: contém byte nulo");
}

}  // namespace
}  // namespace velmora::workspace
