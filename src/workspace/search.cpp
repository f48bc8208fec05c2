/*
 * Turns what the user typed into an FTS5 expression and runs it on the reader connection,
 * optionally limited to one folder. Control characters are dropped, the text is split into words,
 * and words with a letter or digit become quoted strings.
 */
#include "workspace/search.hpp"

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "db/subtree_filter.hpp"

namespace velmora::workspace {
namespace {

constexpr std::size_t kMaxWords = 20;

std::string without_controls(std::string_view text) {
  std::string kept;
  for (std::size_t end = 0; end < text.size();) {
    const std::size_t start = end;
    // `next_character` moves `end` past one character, so a multi-byte one is kept whole. Controls
    // vanish without leaving a gap: "foo\nbar" becomes "foobar".
    if (!is_control(next_character(text, end))) kept.append(text.substr(start, end - start));
  }
  return kept;
}

bool has_alphanumeric(std::string_view word) {
  for (std::size_t position = 0; position < word.size();) {
    if (is_alphanumeric(next_character(word, position))) return true;
  }
  return false;
}

// Outer quotes are dropped and inner ones doubled, so in"side becomes "in""side". The caller has
// already left out words made of quotes alone.
std::string to_fts_string(std::string_view word) {
  while (word.starts_with('"')) word.remove_prefix(1);
  while (word.ends_with('"')) word.remove_suffix(1);
  return concat("\"", replace_all(word, "\"", "\"\""), "\"");
}

// `condition` becomes part of the SQL, so it must be fixed text, with values bound as parameters.
// Column 1, counted from zero, is the file's content.
std::string select_hits_where(std::string_view condition) {
  return concat("SELECT path, snippet(file_index, 1, '<b>', '</b>', '...', 64) FROM file_index WHERE ", condition,
                " LIMIT 5");
}

db::Statement query_hits(db::Connection& reader, const std::string& expression,
                         const std::optional<std::string>& folder) {
  if (!has_text(folder)) return reader.query(select_hits_where("file_index MATCH ?1"), expression);
  const db::SubtreeFilter subtree(*folder);
  // The three subtree values are bound first, which makes the expression parameter ?4.
  return reader.query(select_hits_where(concat("file_index MATCH ?4 AND ", db::SubtreeFilter::kCondition)),
                      subtree.folder, subtree.below_slash, subtree.below_backslash, expression);
}

}  // namespace

std::string build_fts_query(std::string_view query) {
  const std::string text = without_controls(query);
  std::vector<std::string> strings;
  for (const std::string_view word : split_words(text)) {
    if (has_alphanumeric(word)) strings.push_back(to_fts_string(word));
    if (strings.size() == kMaxWords) break;
  }
  // FTS5 reads strings separated by a space as AND.
  return join(strings, " ");
}

std::vector<SearchHit> search_workspace(db::DbState& database, const std::string& query,
                                        const std::optional<std::string>& folder) {
  const std::string expression = build_fts_query(query);
  // Returns before the reader is locked.
  if (expression.empty()) return {};
  return database.reader.with([&](db::Connection& reader) {
    return query_hits(reader, expression, folder).map_rows([](const db::Statement& row) {
      return SearchHit{row.text(0), row.text(1)};
    });
  });
}

}  // namespace velmora::workspace
