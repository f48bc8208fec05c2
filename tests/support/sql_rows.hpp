#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"

namespace velmora::test {

/// Runs one statement; answers each row's columns as text, joined by "|".
std::vector<std::string> sql_rows(db::Connection& connection, std::string_view statement);

}  // namespace velmora::test
