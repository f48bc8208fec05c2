/*
 * Tests the query builder directly and the search through the application's command, against rows
 * that are mostly inserted straight into the index table. The fixture's helpers add a row and
 * reduce a result to its paths, so the expectations also fix the order of the hits.
 */
#include "workspace/search.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_app.hpp"

namespace velmora::workspace {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(FtsQuery, TurnsEachUsableWordIntoAString) {
  // The fourth query needs the `s` suffix, or it would end at its NUL. "½" and "漢" count as
  // alphanumeric, the emoji does not.
  const std::pair<std::string, std::string> cases[] = {
      {"  two\u3000words ", R"("two" "words")"},
      {R"(""quoted" in"side)", R"("quoted" "in""side")"},
      {"a AND NEAR(b) path:c*", R"x("a" "AND" "NEAR(b)" "path:c*")x"},
      {"foo\nbar\t\0\x7F\u0085baz"s, R"("foobarbaz")"},
      {"-- ação ½ 漢 🙂", R"("ação" "½" "漢")"},
      {R"( "" ?! )", ""},
      {"", ""},
  };
  for (const auto& [query, expression] : cases) EXPECT_EQ(build_fts_query(query), expression);
}

TEST(FtsQuery, KeepsTheFirstTwentyUsableWords) {
  std::string query;
  // The "--" before each number must not use up a place; if it did, the twentieth word would be
  // "10".
  for (int word = 1; word <= 25; ++word) query += "-- " + std::to_string(word) + " ";
  EXPECT_THAT(build_fts_query(query), testing::EndsWith(R"("19" "20")"));
}

class Search : public test::TestApp, public testing::Test {
 protected:
  // The values are pasted into the SQL, so they must not contain a single quote.
  void add_row(const std::string& path, const std::string& content) {
    sql("INSERT INTO file_index VALUES ('" + path + "', '" + content + "')");
  }

  // A null folder searches the whole index.
  std::vector<std::string> hits(std::string_view query, json::value folder = nullptr) {
    std::vector<std::string> paths;
    const json::value found = call("search_workspace", {{"query", query}, {"folder", folder}});
    for (const json::value& hit : found.as_array()) paths.emplace_back(hit.at("path").as_string());
    return paths;
  }
};

TEST_F(Search, FindsWhatTheIndexerStored) {
  const std::string file = sandbox.write("app/notes.md", "A função calcula o total.");
  call("index_workspace", {{"folder", sandbox.path("app")}});
  // "TOTAL funcao" finds "função" and "total": case, accents and the order of the words do not
  // matter.
  EXPECT_EQ(to_json_text(call("search_workspace", {{"query", "TOTAL funcao"}, {"folder", sandbox.path("app")}})),
            R"([{"path":")" + file + R"(","snippet":"A <b>função</b> calcula o <b>total</b>."}])");
}

TEST_F(Search, NeedsEveryWordInThePathOrTheTextAndKnowsNoOperators) {
  add_row("/w/pets.txt", "cats and dogs");
  add_row("/w/choice.txt", "cats or dogs");
  // "pets" occurs only in the path and "dogs" only in the text, so the words may be spread over
  // both columns.
  EXPECT_THAT(hits("pets dogs"), ElementsAre("/w/pets.txt"));
  EXPECT_THAT(hits("cats OR dogs"), ElementsAre("/w/choice.txt"));
  EXPECT_THAT(hits(R"(cats"and)"), ElementsAre("/w/pets.txt"));
  // As operators, the first three would find rows here: a prefix, a column filter and an
  // exclusion. As plain words they find nothing.
  for (const char* query : {"cat*", "path:pets", "cats NOT birds", "NEAR(cats"})
    EXPECT_THAT(hits(query), IsEmpty()) << query;
}

TEST_F(Search, NarrowsToOneFolderAndAnswersAtMostFive) {
  // "_" and "%" are wildcards in LIKE: an unescaped "/w/a_p" would also match "/w/app/a".
  // "/w/app2" shares the prefix without lying inside the folder.
  for (const char* path : {"/w/app2/a", "/w/a_p/a", "/w/a%/a", "/w/app/a", "/w/app/src/a", "/w/app\\a"})
    add_row(path, "word");
  for (const char* folder : {"/w/app", "/w/app//"}) {
    EXPECT_THAT(hits("word", folder), ElementsAre("/w/app/a", "/w/app/src/a", "/w/app\\a"));
  }
  EXPECT_THAT(hits("word", "/w/a_p"), ElementsAre("/w/a_p/a"));
  EXPECT_THAT(hits("word", "/w/a%"), ElementsAre("/w/a%/a"));
  EXPECT_THAT(hits("word", "/never/indexed"), IsEmpty());
  // Six rows match, and the one inserted last is cut off.
  EXPECT_THAT(hits("word"), ElementsAre("/w/app2/a", "/w/a_p/a", "/w/a%/a", "/w/app/a", "/w/app/src/a"));
  EXPECT_EQ(hits("word", "  "), hits("word"));
}

TEST_F(Search, AFolderIsNamedWithItsLetterCase) {
  for (const char* path : {"/x/Case/a", "/x/case/b", "/x/CASE2/c", "/x/ção/d", "/x/ÇÃO/e"}) add_row(path, "word");
  EXPECT_THAT(hits("word", "/x/Case"), ElementsAre("/x/Case/a"));
  EXPECT_THAT(hits("word", "/x/case"), ElementsAre("/x/case/b"));
  // Neither "Case", "case" nor the longer "CASE2" will do, although the words themselves are
  // matched without regard to case.
  EXPECT_THAT(hits("word", "/x/CASE"), IsEmpty());
  EXPECT_THAT(hits("word", "/x/ção"), ElementsAre("/x/ção/d"));
}

TEST_F(Search, NeitherWaitsForAWriterNorSeesItsUncommittedWork) {
  add_row("/w/a", "word");
  // The search runs while this callback still holds the writer and its open transaction, so a
  // search that needed the writer would get stuck here.
  state<db::DbState>().writer.with([&](db::Connection& writer) {
    const db::Transaction transaction(writer);
    writer.execute("DELETE FROM file_index");
    EXPECT_THAT(hits("word"), ElementsAre("/w/a"));
  });
}

TEST_F(Search, AQueryWithoutWordsNeverReachesTheDatabase) {
  test::poison(state<db::DbState>().reader);
  EXPECT_THAT(hits(" ?! "), IsEmpty());
  // Shows that the poisoned lock does fail a real search, which gives the empty result above its
  // meaning.
  EXPECT_EQ(refusal("search_workspace", {{"query", "word"}}), kPoisonedLock);
}

}  // namespace
}  // namespace velmora::workspace
