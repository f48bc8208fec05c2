#include "db/subtree_filter.hpp"

#include "base/text.hpp"

namespace velmora::db {
namespace {

std::string escape_like(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

SubtreeFilter::SubtreeFilter(std::string_view path) {
  while (path.ends_with('/') || path.ends_with('\\')) path.remove_suffix(1);
  folder = path;
  below_slash = escape_like(concat(path, "/")) + '%';
  below_backslash = escape_like(concat(path, "\\")) + '%';
}

}  // namespace velmora::db
