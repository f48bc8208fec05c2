#pragma once

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"

namespace velmora::workspace {

struct SearchHit {
  std::string path;
  /// An excerpt with each matched term between <b> and </b>. The rest is the file's own text, not escaped.
  std::string snippet;
};
BOOST_DESCRIBE_STRUCT(SearchHit, (), (path, snippet))

/// The first 20 usable words, each as an FTS5 string, so that nothing the user types is query syntax. May be empty.
std::string build_fts_query(std::string_view query);

/// At most five indexed files that hold every word in their path or text; only those below `folder` when it is given.
std::vector<SearchHit> search_workspace(db::DbState& database, const std::string& query,
                                        const std::optional<std::string>& folder);

}  // namespace velmora::workspace
