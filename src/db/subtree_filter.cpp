/*
 * Strips trailing slashes first, so "/a/" and "/a" give the same three texts to compare.
 */
#include "db/subtree_filter.hpp"

#include "base/text.hpp"

namespace velmora::db {

SubtreeFilter::SubtreeFilter(std::string_view path) {
  while (path.ends_with('/') || path.ends_with('\\')) path.remove_suffix(1);
  folder = path;
  below_slash = concat(path, "/");
  below_backslash = concat(path, "\\");
}

}  // namespace velmora::db
