/*
 * Takes paths apart as text and compares them by component. path_components() does the splitting,
 * and the parent, name and containment functions build on it. Its pieces are views into the given
 * path, so they last only as long as that text.
 */
#include "base/paths.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace velmora {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components;
  if (is_absolute(path)) components.push_back(path.substr(0, 1));
  for (const std::string_view piece : split(path, '/')) {
    // A "." is kept only in first place: "./a/./b" gives ".", "a" and "b".
    if (!piece.empty() && (piece != "." || components.empty())) components.push_back(piece);
  }
  return components;
}

std::string join_path(std::string_view base, std::string_view tail) {
  if (base.empty() || is_absolute(tail)) return std::string(tail);
  return concat(base, base.ends_with('/') ? "" : "/", tail);
}

std::optional<std::string> parent_path(std::string_view path) {
  auto components = path_components(path);
  if (components.empty() || components.back() == "/") return std::nullopt;
  components.pop_back();
  if (components.empty()) return "";
  // The remaining views point into `path`, so the parent is a prefix of it, up to the end of the
  // last one: "/a//b/" gives "/a".
  return std::string(path.data(), components.back().data() + components.back().size());
}

std::optional<std::string_view> file_name(std::string_view path) {
  const auto components = path_components(path);
  if (components.empty()) return std::nullopt;
  const std::string_view last = components.back();
  if (last == "/" || last == "." || last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> file_extension(std::string_view path) {
  const std::string_view name = file_name(path).value_or("");
  const std::size_t dot = name.rfind('.');
  // A leading dot marks no extension: ".profile" has none, while "a." has an empty one.
  if (dot == name.npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_within(std::string_view path, std::string_view root) {
  const auto inner = path_components(path);
  const auto outer = path_components(root);
  // The size check comes first, as std::equal would otherwise read past the end of a shorter
  // `inner`.
  return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace velmora
