/*
 * Calls the text search command through the test app on files written under the sandbox's `app`
 * folder. A helper turns the answer into "file:number:text" lines, so that expectations read like
 * the output of grep(1). Two tests take their expectation from elsewhere: one from the real grep,
 * one from the order in which the standard library walks the same tree. Where several files match
 * and the order is not the point, the lines are compared unordered, since it depends on how the
 * system lists a folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/text.hpp"
#include "runtime/child.hpp"
#include "runtime/spawn.hpp"
#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Zero times gives an empty string, which the walk order test uses for files at the top level.
std::string repeated(std::string_view text, int times) { return join(std::vector(times, text), ""); }

class Grep : public test::TestApp, public testing::Test {
 protected:
  void write(std::string_view file, std::string_view content) { sandbox.write(concat("app/", file), content); }

  /// The matches as grep(1) prints them, "file:number:text".
  std::vector<std::string> grep(std::string_view query, json::value case_sensitive = nullptr) {
    // `caseSensitive` is null unless a test sets it, which the command treats as ignoring case.
    const json::value matches =
        call("search_workspace_grep", {{"folder", folder}, {"query", query}, {"caseSensitive", case_sensitive}});
    std::vector<std::string> lines;
    for (const json::value& match : matches.as_array()) {
      lines.push_back(concat(match.at("file").as_string(), ":", to_json_text(match.at("line_number")), ":",
                             match.at("line_text").as_string()));
    }
    return lines;
  }

  // Not const, because some tests point it elsewhere before they call `grep`.
  std::string folder = sandbox.make_directory("app");
};

TEST_F(Grep, AnswersTheTrimmedLineWithItsRelativePathAndNumber) {
  write("src/caf\xE9.c", "first\r\n\r\n\n\t\u00A0needle, needle \r\nlast");
  EXPECT_EQ(to_json_text(call("search_workspace_grep", {{"folder", folder + "/"}, {"query", "needle"}})),
            R"([{"file":"src/caf�.c","line_number":4,"line_text":"needle, needle"}])");
}

TEST_F(Grep, IgnoresCaseUnlessAskedAndNeverTrimsTheQuery) {
  write("a", "render\nto Render\nRENDER");
  EXPECT_THAT(grep("Render"), ElementsAre("a:1:render", "a:2:to Render", "a:3:RENDER"));
  EXPECT_THAT(grep("Render", true), ElementsAre("a:2:to Render"));
  // The leading space is part of the query, so the lines that begin with the word do not match.
  EXPECT_THAT(grep(" render", false), ElementsAre("a:2:to Render"));
}

TEST_F(Grep, CutsALongLineTo200Characters) {
  // The needle lies beyond the cut and is still found, because the whole line is searched before
  // it is shortened. The four spaces are trimmed first and do not count, and the limit is in
  // characters: 200 of these take 400 bytes.
  write("a", "    " + repeated("é", 494) + "needle");
  EXPECT_THAT(grep("needle"), ElementsAre("a:1:" + repeated("é", 200)));
}

TEST_F(Grep, ReadsOnlyRegularTextFilesUpTo2MiB) {
  // The 7 bytes of "needle\n" bring this to exactly 2,097,152 bytes; the next file has one more.
  const std::string largest = std::string(2 * 1024 * 1024 - 7, ' ') + "needle\n";
  write("at-limit", largest);
  write("over-limit", largest + "\n");
  write("binary", "needle\n\xFF");
  // The zero byte is at offset 7 + 8000 = 8007, within the first 8192 bytes that are tested. In
  // the next file it is at 9007, past them, so that file counts as text.
  write("zero-bytes", "needle\n" + std::string(8000, ' ') + '\0');
  write("zero-byte-late", "needle\n" + std::string(9000, ' ') + '\0');
  sandbox.link("app/linked-file", sandbox.write("elsewhere/file", "needle"));
  sandbox.link("app/linked-folder", sandbox.path("elsewhere"));
  // Opening a pipe for reading can wait forever for a writer, so a search that tried it would
  // hang.
  ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
  EXPECT_THAT(grep("needle"), UnorderedElementsAre("at-limit:1:needle", "zero-byte-late:1:needle"));
}

TEST_F(Grep, NeverShowsSecrets) {
  for (const char* file : {".env.local", ".ENVRC", "server.KEY", ".npmrc", "id_rsa", ".claude.json", ".git-credentials",
                           ".netrc", ".bash_history", ".ssh/config", ".aws/credentials", ".config/gh/hosts.yml",
                           ".claude/.credentials.json", ".github/ci.yml", "certs.pem/README"}) {
    write(file, "token");
  }
  // Hidden folders are searched, and a folder named like a key does not hide the files in it.
  EXPECT_THAT(grep("token"), UnorderedElementsAre(".github/ci.yml:1:token", "certs.pem/README:1:token"));
}

TEST_F(Grep, FindsWhatGrepFindsOutsideTheSkippedFolders) {
  // `-F` makes grep take the query literally, as the search does; read as a pattern it would also
  // match "axbb".
  std::vector<std::string> args = {"-rnF", "a.b*"};
  for (const std::string skipped :
       {".git", "dist", "build", ".next", "target", "node_modules", ".velmora-backup", ".velmora-worktrees"}) {
    args.push_back("--exclude-dir=" + skipped);
    write("lib/" + skipped + "/inside", "a.b*");
    write("files/" + skipped, "a.b* in a file of that name\naxbb\nA.B*\n\nagain a.b*\n");
  }
  write("Dist/deep/er/file", "a.b*");
  const rt::Output peer = rt::block_on(rt::run_command({.program = "grep", .args = args, .directory = folder}));
  // Eight files with 2 matches each and the one under `Dist`, whose capital keeps it from being
  // skipped, make 17. The check also keeps two empty answers from passing as equal.
  ASSERT_THAT(split_lines(peer.out), testing::SizeIs(17));
  EXPECT_THAT(grep("a.b*", true), testing::UnorderedElementsAreArray(split_lines(peer.out)));
}

TEST_F(Grep, AnswersTheFirst200MatchesInWalkOrder) {
  // Files of very different sizes, so that the threads finish them out of order.
  for (int i = 0; i < 334; ++i) {
    const std::string padding(i % 9 == 0 ? 200'000 : 0, 'x');
    // The depth is i % 3 and the folder name i % 5: file6 is at the top, file7 in "2/", file8 in
    // "3/3/".
    write(concat(repeated(std::to_string(i % 5) + "/", i % 3), "file", std::to_string(i)), "hit\nhit\nhit\n" + padding);
  }
  std::vector<std::string> expected;
  // This iterator also goes depth first in the order the system lists entries, so it gives the
  // order that the search promises.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    for (const char* line : {":1:hit", ":2:hit", ":3:hit"})
      expected.push_back(entry.path().lexically_relative(folder).string() + line);
  }
  // At 3 matches a file, the cut falls inside the 67th: 66 * 3 + 2 = 200.
  expected.resize(200);
  // Repeated because thread timing differs from run to run, and the answer must not.
  for (int round = 0; round < 20; ++round) ASSERT_EQ(grep("hit"), expected);
}

TEST_F(Grep, ADotMeansTheWorkingDirectory) {
  write("a", "needle");
  const auto original = std::filesystem::current_path();
  // The exchange hands over the full path and leaves "." in `folder`, so the search gets a
  // relative one. The working directory belongs to the whole process and is put back below.
  std::filesystem::current_path(std::exchange(folder, "."));
  EXPECT_THAT(grep("needle"), ElementsAre("a:1:needle"));
  std::filesystem::current_path(original);
}

TEST_F(Grep, ChecksTheFolderOnlyWhenThereIsAQuery) {
  folder = "/etc";
  // A blank query is answered before the folder is looked at, so even a protected one gives no
  // error.
  EXPECT_THAT(grep(" \t"), IsEmpty());
  EXPECT_EQ(test::error_of([&] { grep("root"); }), "Acesso negado: diretório de sistema protegido '/etc'");
  // A folder that does not exist counts as empty.
  folder = sandbox.path("missing");
  EXPECT_THAT(grep("root"), IsEmpty());
  // Spaces, a doubled slash and a link are other ways to write the root, and each must be refused
  // like "/".
  for (const std::string& root :
       {std::string("/"), std::string(" / "), std::string("//"), sandbox.link("to-root", "/")}) {
    folder = root;
    EXPECT_EQ(test::error_of([&] { grep("root"); }), "Acesso negado: raiz do sistema não permitida como workspace")
        << root;
  }
}

}  // namespace
}  // namespace velmora::workspace
