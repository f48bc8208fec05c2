#include "worktrees/resolved_file_check.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace velmora::worktrees {
namespace {

struct Case {
  std::string_view path;
  std::string_view text;
  bool accepted;
};

void expect_verdicts(std::initializer_list<Case> cases) {
  for (const auto& [path, text, accepted] : cases) {
    EXPECT_EQ(check_resolved_file(path, text), accepted) << path << ": " << text;
  }
}

TEST(ResolvedFileCheck, RefusesBlankTextAndMarkersInAnyFile) {
  expect_verdicts({
      {"a.txt", " \n\u00a0\u3000", false},
      {"a.txt", "<<<<<<< HEAD", false},
      {"a.md", "Title\n=======\n", false},
      {"a", "x >>>>>>>", false},
      {"a.c", "// |||||||", false},
      {"a.md", "Title\n======\n", true},
  });
}

TEST(ResolvedFileCheck, GoesByTheLowerCasedExtension) {
  expect_verdicts({
      {"a.json", " {\"a\": [1, null]}\n", true},
      {"a.JSON", "{\"a\": 1,}", false},
      {"a.json", "{} {}", false},
      {"a.test.TSX", "(", false},
      {"a.hpp", "(", true},
      {"src.c/Makefile", "(", true},
      {".json", "(", true},
      {"a.c.", "(", true},
  });
}

TEST(ResolvedFileCheck, BalancesBracketsOutsideCommentsAndStrings) {
  expect_verdicts({
      {"a.c", "int f(int a[]) { return a[0] / (2); }", true},
      {"a.c", ")(", false},
      {"a.c", "(]", false},
      {"a.c", "([)]", true},
      {"a.cpp", "{ // }\n", false},
      {"a.cpp", "{} // (", true},
      {"a.java", "/* { **/ ()", true},
      {"a.java", "/*/ ()", false},
      {"a.c", R"(f("\"{", '}', "\\"))", true},
      {"a.c", "\"open\\", false},
      {"a.c", "\"two\nlines(\"", true},
      {"a.c", "`(`", false},
      {"a.go", "`(`", true},
      {"a.js", "`open", false},
      {"a.js", "# (", false},
      {"a.py", "x = (a // b) /* (c) # it's (", true},
      {"a.py", "x = a // (b", false},
  });
}

TEST(ResolvedFileCheck, TellsLifetimesFromCharacterLiterals) {
  expect_verdicts({
      {"a.rs", "fn f<'a>(x: &'a str, y: &'_ u8) {}", true},
      {"a.rs", "fn f<'época>() {}", true},
      {"a.rs", "'outer: loop {}", true},
      {"a.rs", R"(f('{', 'a', 'é', '\''))", true},
      {"a.rs", "loop { break 'outer;\n}", false},
      {"a.rs", "'a=", false},
      {"a.rs", "'(\n'", false},
      {"a.rs", "x '", false},
      {"a.rs", "x 'a", true},
  });
}

}  // namespace
}  // namespace velmora::worktrees
