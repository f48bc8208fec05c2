/*
 * Runs a statement and turns each row into one line of text, finding out column by column which
 * type the value can be read as.
 */
#include "support/sql_rows.hpp"

#include "base/json.hpp"
#include "base/text.hpp"

namespace velmora::test {
namespace {

std::string column_text(const db::Statement& row, int column) {
  if (row.is_null(column)) return "NULL";
  // A read that fails moves on to the next type, and text is reached only when both numeric reads
  // have failed.
  if (const auto integer = unless_error([&] { return row.integer(column); })) return std::to_string(*integer);
  if (const auto real = unless_error([&] { return row.real(column); })) return to_json_text(*real);
  return row.text(column);
}

}  // namespace

std::vector<std::string> sql_rows(db::Connection& connection, std::string_view statement) {
  return connection.prepare(statement).map_rows([](const db::Statement& row) {
    std::vector<std::string> columns;
    for (int column = 0; column < row.column_count(); ++column) columns.push_back(column_text(row, column));
    return join(columns, "|");
  });
}

}  // namespace velmora::test
