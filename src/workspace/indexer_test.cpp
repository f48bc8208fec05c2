/*
 * Runs the index_workspace command on real files in a sandbox and reads the result back from the
 * file_index table with SQL. The fixture wraps the successful run and the listing of rows; tests
 * of errors compare the text that the command refuses with. For failures in the middle of a write,
 * the fixture swaps the table for a plain one with a trigger, which shows whether the transaction
 * kept or dropped the rest.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "db/database.hpp"
#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

class Indexer : public test::TestApp, public testing::Test {
 protected:
  void index(std::string_view folder) {
    EXPECT_EQ(call("index_workspace", {{"folder", sandbox.path(folder)}}), nullptr);
  }

  /// The rows' paths, relative to the sandbox, in the order of their insertion.
  std::vector<std::string> indexed() {
    // SQLite's substr counts from 1, so 2 more than the length skips the sandbox path and its
    // slash: after "/tmp/s", 6 long, the text starts at 8.
    return sql("SELECT substr(path, " + std::to_string(sandbox.path().size() + 2) + ") FROM file_index ORDER BY rowid");
  }

  /// Virtual tables take no triggers, so the failure is staged on a plain table. It starts with one row, "app/old.txt".
  void stage_failure(const std::string& trigger) {
    sql("DROP TABLE file_index");
    sql("CREATE TABLE file_index (path, content)");
    // No such file is on disk, so a run has to delete this row, which sets off a trigger on
    // DELETE.
    sql("INSERT INTO file_index VALUES ('" + sandbox.path("app/old.txt") + "', 'old')");
    sql("CREATE TRIGGER failure " + trigger);
    // A folder's own files are walked before its subfolders, so the failing insert comes first and
    // the good one shows whether the run went on.
    sandbox.write("app/first.txt", "fails");
    sandbox.write("app/sub/second.txt", "fine");
  }
};

TEST_F(Indexer, KeepsOnlySmallTextFiles) {
  sandbox.write("app/one-byte.txt", "x");
  // The limit of 100 * 1024 bytes is itself allowed; one byte more is not.
  sandbox.write("app/at-limit.txt", std::string(102400, 'x'));
  sandbox.write("app/over-limit.txt", std::string(102401, 'x'));
  sandbox.write("app/empty.txt", "");
  sandbox.write("app/latin1.txt", "caf\xE9");
  // Without the s suffix the literal would end at its zero byte and be stored as a plain "a".
  sandbox.write("app/zero.txt", "a\0b"s);
  sandbox.write("app/my_password.txt", "hunter2");
  sandbox.write("app/node_modules/left-pad/index.js", "x");
  sandbox.link("app/linked-file.txt", sandbox.write("elsewhere/file.txt", "x"));
  sandbox.link("app/linked-folder", sandbox.path("elsewhere"));
  // Opening a pipe that has no writer can block, so the walk must rule it out by its type before
  // reading.
  ASSERT_EQ(::mkfifo(sandbox.path("app/pipe.txt").c_str(), 0600), 0);
  index("app");
  EXPECT_THAT(indexed(), UnorderedElementsAre("app/one-byte.txt", "app/at-limit.txt"));
}

TEST_F(Indexer, StoresTheResolvedPathAndTheTextWithoutItsByteOrderMark) {
  // Only the first of the two marks is removed. The lone \xE9 is not valid UTF-8, so the stored
  // path has U+FFFD in its place.
  sandbox.write("app/caf\xE9.txt", "\uFEFF\uFEFFolá");
  index(sandbox.link("alias", sandbox.path("app")));
  EXPECT_THAT(sql("SELECT path, content FROM file_index"), ElementsAre(sandbox.path("app/caf\uFFFD.txt|\uFEFFolá")));
}

TEST_F(Indexer, StopsAt5000FilesTakingAFoldersOwnFirst) {
  // Of the 6000 files, the folder's own 3000 all fit and leave room for 2000 from below.
  for (int i = 0; i < 3000; ++i) {
    sandbox.write("app/" + std::to_string(i), "top");
    sandbox.write("app/sub/" + std::to_string(i), "below");
  }
  index("app");
  EXPECT_THAT(sql("SELECT content, count(*) FROM file_index GROUP BY content ORDER BY max(rowid)"),
              ElementsAre("top|3000", "below|2000"));
}

TEST_F(Indexer, ReplacesTheRowsOfItsOwnFolderOnly) {
  // "_" is a wildcard in SQL's LIKE, so "a_p" taken as a pattern would also match "app", and
  // "a_p2" shares the bare prefix.
  for (const char* file : {"a_p/kept.txt", "a_p/sub/deleted.txt", "a_p2/sibling.txt", "app/lookalike.txt"}) {
    sandbox.write(file, "x");
  }
  for (const char* folder : {"a_p2", "app", "a_p"}) index(folder);

  std::filesystem::remove(sandbox.path("a_p/sub/deleted.txt"));
  index("a_p/");
  EXPECT_THAT(indexed(), ElementsAre("a_p2/sibling.txt", "app/lookalike.txt", "a_p/kept.txt"));

  std::filesystem::remove_all(sandbox.path("a_p"));
  // The rows are dropped before the check that refuses a missing folder, so the error and the
  // clean-up both happen.
  EXPECT_EQ(refusal("index_workspace", {{"folder", sandbox.path("a_p")}}),
            "A pasta '" + sandbox.path("a_p") + "' não existe.");
  EXPECT_THAT(indexed(), ElementsAre("a_p2/sibling.txt", "app/lookalike.txt"));
}

TEST_F(Indexer, IndexingAgainKeepsTheRowsOfUnchangedFilesAndTakesEveryEdit) {
  for (const char* file : {"app/same.txt", "app/edited.txt", "app/deleted.txt"}) sandbox.write(file, "alpha");
  index("app");
  const std::vector<std::string> unchanged = sql("SELECT rowid FROM file_index WHERE path LIKE '%same.txt'");

  // The same size and time as before: only the text tells the edit.
  const std::string edited = sandbox.path("app/edited.txt");
  const auto written = std::filesystem::last_write_time(edited);
  sandbox.write("app/edited.txt", "bravo");
  std::filesystem::last_write_time(edited, written);
  std::filesystem::remove(sandbox.path("app/deleted.txt"));
  index("app");
  // This run starts from rows that are already up to date, and must neither double nor renumber
  // them.
  index("app");

  EXPECT_EQ(sql("SELECT rowid FROM file_index WHERE path LIKE '%same.txt'"), unchanged);
  EXPECT_THAT(indexed(), UnorderedElementsAre("app/same.txt", "app/edited.txt"));
  // MATCH asks the full-text index and not the stored column, so this shows that the new text was
  // tokenised and, below, that the old was dropped. The last ten characters of "app/same.txt" are
  // "p/same.txt".
  EXPECT_THAT(sql("SELECT substr(path, -10) FROM file_index WHERE file_index MATCH 'bravo'"),
              ElementsAre("edited.txt"));
  EXPECT_THAT(sql("SELECT substr(path, -10) FROM file_index WHERE file_index MATCH 'alpha'"),
              ElementsAre("p/same.txt"));
}

// Needs a file system that tells case apart. LIKE ignores ASCII case by default, and would take
// the other folder's row along in the last run.
TEST_F(Indexer, AFolderDiffersFromOneWhoseNameDiffersOnlyInCase) {
  sandbox.write("x/case/lower.txt", "x");
  sandbox.write("x/Case/upper.txt", "x");
  index("x/case");
  index("x/Case");
  std::filesystem::remove(sandbox.path("x/Case/upper.txt"));
  index("x/Case");
  EXPECT_THAT(indexed(), ElementsAre("x/case/lower.txt"));
}

TEST_F(Indexer, ABlankFolderDoesNotEmptyTheIndex) {
  sandbox.write("app/kept.txt", "x");
  index("app");
  for (const char* folder : {"", "  ", "\\"}) EXPECT_NE(refusal("index_workspace", {{"folder", folder}}), "<no error>");
  EXPECT_THAT(indexed(), ElementsAre("app/kept.txt"));
}

TEST_F(Indexer, RefusesAFolderThatIsMissingOrAFile) {
  const std::string missing = sandbox.path("missing");
  const std::string file = sandbox.write("file.txt", "x");
  EXPECT_EQ(refusal("index_workspace", {{"folder", missing}}), "A pasta '" + missing + "' não existe.");
  EXPECT_EQ(refusal("index_workspace", {{"folder", file}}), "'" + file + "' não é uma pasta.");
  EXPECT_FALSE(sandbox.exists("missing"));
}

// Deletes are not wrapped in write_unless_lost, so the error leaves replace_rows before the commit
// and the old row stays.
TEST_F(Indexer, AFailedDeleteChangesNothing) {
  stage_failure("BEFORE DELETE ON file_index BEGIN SELECT RAISE(ABORT, 'no delete'); END");
  EXPECT_EQ(refusal("index_workspace", {{"folder", sandbox.path("app")}}), "no delete");
  EXPECT_THAT(indexed(), ElementsAre("app/old.txt"));
}

// ABORT undoes the one statement and leaves the transaction open, so the error is swallowed and
// the remaining writes are committed.
TEST_F(Indexer, AFailedInsertCostsOnlyThatFile) {
  stage_failure("BEFORE INSERT ON file_index WHEN new.content = 'fails' BEGIN SELECT RAISE(ABORT, 'no insert'); END");
  index("app");
  EXPECT_THAT(indexed(), ElementsAre("app/sub/second.txt"));
}

// ROLLBACK closes the transaction and brings the old row back. Going on would add "second.txt"
// beside it, so the error is passed on.
TEST_F(Indexer, AnInsertThatEndsTheTransactionChangesNothing) {
  stage_failure(
      "BEFORE INSERT ON file_index WHEN new.content = 'fails' BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END");
  EXPECT_EQ(refusal("index_workspace", {{"folder", sandbox.path("app")}}), "disk full");
  EXPECT_THAT(indexed(), ElementsAre("app/old.txt"));
}

TEST_F(Indexer, PassesOnRefusals) {
  EXPECT_EQ(refusal("index_workspace", {{"folder", "/etc"}}), "Acesso negado: diretório de sistema protegido '/etc'");
  test::poison(state<db::DbState>().writer);
  // The folder does not exist either, but the lock is taken before that is checked, so its error
  // is the one reported.
  EXPECT_EQ(refusal("index_workspace", {{"folder", sandbox.path("app")}}), kPoisonedLock);
}

}  // namespace
}  // namespace velmora::workspace
