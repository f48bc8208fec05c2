#pragma once

#include <string>
#include <string_view>

namespace velmora::db {

/// Picks the `file_index` rows of a folder and of everything below it, but none of a sibling whose name merely begins
/// with the folder's. The three members are the values of ?1, ?2 and ?3.
struct SubtreeFilter {
  static constexpr std::string_view kCondition = R"((path = ?1 OR path LIKE ?2 ESCAPE '\' OR path LIKE ?3 ESCAPE '\'))";

  explicit SubtreeFilter(std::string_view path);

  std::string folder;
  std::string below_slash;
  std::string below_backslash;
};

}  // namespace velmora::db
