#pragma once

#include <string>
#include <string_view>

namespace velmora::db {

/// Picks the `file_index` rows of a folder and of everything below it, but none of a sibling whose name merely begins
/// with the folder's, nor of a folder whose name differs only in letter case. The three members are the values of ?1,
/// ?2 and ?3.
struct SubtreeFilter {
  /// LIKE would ignore case, and sees wildcards in a folder's name.
  static constexpr std::string_view kCondition =
      "(path = ?1 OR substr(path, 1, length(?2)) = ?2 OR substr(path, 1, length(?3)) = ?3)";

  explicit SubtreeFilter(std::string_view path);

  std::string folder;
  std::string below_slash;
  std::string below_backslash;
};

}  // namespace velmora::db
