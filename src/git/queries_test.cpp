/*
 * Calls the git commands by name with JSON arguments against real repositories in a sandbox, so
 * command names, argument keys and error texts are checked together with the results. The answers
 * come from the installed git, and the tests change history, index and working tree step by step,
 * so the order of the steps within a test matters.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "support/git_repo.hpp"
#include "support/test_app.hpp"

namespace velmora::git {
namespace {

using namespace std::literals;
using testing::HasSubstr;
using testing::Not;

// The repository starts with a single commit on main that holds README.md with "readme\n"; the
// expected texts and revisions such as "main~1" build on that.
class GitQueries : public test::TestApp, public testing::Test {
 protected:
  std::string branch() { return call_text("get_git_branch", {{"folder", repo.path()}}); }
  json::value status() { return call("get_git_status", {{"folder", repo.path()}}); }
  // A null `rev` counts as none given and allows the fallback to uncommitted changes; an empty
  // string is a revision and does not.
  std::string diff(json::value rev = nullptr) {
    return call_text("get_git_diff", {{"folder", repo.path()}, {"rev", rev}});
  }
  void checkout(std::string revision) {
    call("git_checkout_time", {{"folder", repo.path()}, {"commitHash", revision}});
  }

  test::GitRepo repo{sandbox};
};

TEST_F(GitQueries, AFolderThatIsNoRepositoryHasEmptyAnswers) {
  const json::object args{{"folder", sandbox.make_directory("plain")}};
  EXPECT_EQ(call("get_git_branch", args), "");
  EXPECT_EQ(call("get_git_status", args), json::array());
  EXPECT_EQ(call("get_git_diff", args), "");
}

TEST_F(GitQueries, ARefusedFolderAndAMissingGitAreErrors) {
  // With nothing in PATH, git cannot be started. "/etc" is still refused with its own message,
  // which shows that the folder is checked first.
  sandbox.set_env("PATH", sandbox.make_directory("empty"));
  for (const char* command : {"get_git_branch", "get_git_status", "get_git_diff", "git_checkout_time"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(refusal(command, {{"folder", "/etc"}, {"commitHash", "main"}}),
              "Acesso negado: diretório de sistema protegido '/etc'");
    EXPECT_EQ(refusal(command, {{"folder", repo.path()}, {"commitHash", "main"}}),
              "No such file or directory (os error 2)");
  }
}

TEST_F(GitQueries, StatusKeepsItsColumns) {
  EXPECT_EQ(status(), json::array());
  repo.write("README.md", "edited\n");
  repo.write("new.txt", "new\n");
  EXPECT_EQ(status(), json::array({" M README.md", "?? new.txt"}));
}

TEST_F(GitQueries, StatusNeverRewritesTheIndex) {
  // A plain status would lock the index to store the file's new time.
  std::filesystem::last_write_time(repo.path("README.md"), std::filesystem::file_time_type::clock::now() - 1h);
  const std::string index = repo.read(".git/index");
  status();
  EXPECT_EQ(repo.read(".git/index"), index);
}

TEST_F(GitQueries, DiffShowsTheLastCommitOrElseTheUncommittedChanges) {
  repo.write("README.md", "uncommitted\n");
  EXPECT_THAT(diff(), HasSubstr("+uncommitted\n")) << "the only commit has no parent";

  // This commit must take in second.txt alone: the edit to README.md stays uncommitted for the
  // last check.
  repo.commit("second.txt", "committed\n");
  EXPECT_THAT(diff(), AllOf(HasSubstr("+committed\n"), Not(HasSubstr("uncommitted"))));

  repo.git({"commit", "--allow-empty", "-m", "empty"});
  EXPECT_THAT(diff(), HasSubstr("+uncommitted\n"));
}

TEST_F(GitQueries, DiffOfAGivenRevisionHasNoFallback) {
  repo.commit("second.txt", "committed\n");
  repo.write("README.md", "uncommitted\n");
  EXPECT_THAT(diff("main~1..main"), HasSubstr("+committed\n"));
  // "HEAD..HEAD" is valid but empty, and git fails on the others. README.md exists as a file, yet
  // is not taken for a path.
  for (const char* rev : {"HEAD..HEAD", "", "no such", "README.md"}) EXPECT_EQ(diff(rev), "") << rev;
}

TEST_F(GitQueries, DiffRefusesAnOptionAsRevision) {
  // Taken as an option, the first would make git write a file. The `s` suffix keeps the text after
  // the NUL, which a plain literal would lose in the conversion to a string.
  for (const std::string& rev : {"--output=" + sandbox.path("written"), "HEAD\0x"s}) {
    EXPECT_EQ(test::error_of([&] { diff(json::string(rev)); }), "Revisão Git inválida");
  }
  EXPECT_FALSE(sandbox.exists("written"));
}

TEST_F(GitQueries, RevisionsResolveToTheirCommitOrToNothing) {
  const auto resolve = [&](std::string rev) {
    return call_text("resolve_git_revision", {{"folder", repo.path()}, {"rev", rev}});
  };
  const std::string first = resolve("main");
  EXPECT_THAT(first, testing::MatchesRegex("[0-9a-f]{40}"));
  repo.git({"branch", "squad-run-x"});
  repo.commit("second.txt", "committed\n");
  EXPECT_EQ(resolve(" squad-run-x\n"), first);
  EXPECT_EQ(resolve("main~1"), first);
  EXPECT_NE(resolve("main"), first);
  // These pass the character check and git finds no single commit for them, so the answer is
  // empty; those in the next loop are refused as malformed.
  for (const char* rev : {"no-such-branch", "main~9", "main..x"}) EXPECT_EQ(resolve(rev), "") << rev;
  for (const char* rev : {"", "--all", "a b", "HEAD:README.md", "$(id)"}) {
    EXPECT_EQ(refusal("resolve_git_revision", {{"folder", repo.path()}, {"rev", rev}}), "Revisão Git inválida") << rev;
  }
  EXPECT_EQ(call_text("resolve_git_revision", {{"folder", sandbox.make_directory("plain")}, {"rev", "main"}}), "");
}

TEST_F(GitQueries, TellsTheFilesThatGitKeepsFromTheOthers) {
  const auto tracked = [&](const std::string& folder, const std::string& path) {
    return call("is_git_tracked", {{"folder", folder}, {"path", path}});
  };
  // Committed before the ignore rule is written, so the file stays in the index although the rule
  // now matches it.
  repo.commit(".velmora/squad_dispatch.json", "{}");
  repo.write(".gitignore", ".velmora/\n");
  repo.write(".velmora/other.json", "{}");
  // A real, untracked file named "*": read as a pattern, the name would match tracked files and
  // answer true.
  repo.write("*", "");
  EXPECT_EQ(tracked(repo.path(), ".velmora/squad_dispatch.json"), true);
  EXPECT_EQ(tracked(repo.path(), repo.path(".velmora/squad_dispatch.json")), true);
  EXPECT_EQ(tracked(repo.path(".velmora"), "squad_dispatch.json"), true);
  // A name is only itself, never a pattern that matches the files beside it.
  for (const char* path : {".velmora/other.json", "*", ".velmora/*", ":(glob)**", "missing"}) {
    EXPECT_EQ(tracked(repo.path(), path), false) << path;
  }
  EXPECT_EQ(tracked(sandbox.make_directory("plain"), "squad_dispatch.json"), false);

  // A link on the way leads to the file that counts.
  sandbox.link("project/linked", repo.path(".velmora"));
  EXPECT_EQ(tracked(repo.path(), "linked/squad_dispatch.json"), true);

  // A submodule keeps its own files.
  const test::GitRepo inner(sandbox, "project/inner");
  // Git by default refuses the file transport for submodules, hence the override. The outer index
  // records the submodule as one entry without its files, so a true answer has to come from the
  // inner repository.
  repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", "./inner", "inner"});
  EXPECT_EQ(tracked(repo.path(), "inner/README.md"), true);

  // The folder is still a repository, but its index can no longer be read, so the answer must be
  // an error and not false. This comes last because it spoils the repository.
  repo.write(".git/index", "broken");
  EXPECT_THAT(refusal("is_git_tracked", {{"folder", repo.path()}, {"path", "README.md"}}),
              testing::StartsWith("O git não soube dizer se acompanha o arquivo: "));
}

TEST_F(GitQueries, CheckoutMovesToBranchesAndRevisions) {
  repo.git({"branch", "feature/ação_1.x-y"});
  repo.commit("README.md", "second\n");

  checkout(" HEAD~1\n");
  EXPECT_EQ(repo.read("README.md"), "readme\n");
  EXPECT_EQ(branch(), "");

  // "HEAD@{1}" is where HEAD stood before the previous checkout, which is the second commit.
  checkout("HEAD@{1}");
  EXPECT_EQ(repo.read("README.md"), "second\n");

  // HEAD has to end up on the branch itself; checking out its hash would leave the branch name
  // empty.
  checkout("feature/ação_1.x-y");
  EXPECT_EQ(branch(), "feature/ação_1.x-y");
}

// "/etc" would be refused as a folder, so getting the message about the hash proves that the
// revision is judged first.
TEST_F(GitQueries, CheckoutRefusesMalformedRevisionsBeforeItLooksAtTheFolder) {
  for (const std::string& revision :
       {""s, "  "s, "-f"s, " --orphan"s, "a b"s, "a\u00a0b"s, "a;b"s, "$HOME"s, "`id`"s, "HEAD:README.md"s, "a\0b"s}) {
    EXPECT_EQ(refusal("git_checkout_time", {{"folder", "/etc"}, {"commitHash", revision}}), "Hash de commit inválido")
        << revision;
  }
}

TEST_F(GitQueries, CheckoutNeverOverwritesLocalChanges) {
  repo.commit("README.md", "second\n");
  repo.write("README.md", "precious\n");
  // Each passes the character check but names no commit: "README.md" and "." are paths whose
  // checkout would discard the edit, and "HEAD^{tree}" is a tree.
  for (const char* revision : {"deadbeef", "README.md", ".", "HEAD^{tree}"}) {
    EXPECT_EQ(test::error_of([&] { checkout(revision); }), "Hash de commit inválido ou inexistente") << revision;
  }
  // This revision is valid, but README.md differs between the two commits, so git itself declines
  // and names the file.
  EXPECT_THAT(test::error_of([&] { checkout("HEAD~1"); }), HasSubstr("README.md"));
  EXPECT_EQ(repo.read("README.md"), "precious\n");
}

}  // namespace
}  // namespace velmora::git
