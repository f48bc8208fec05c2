/*
 * Classifies a project folder from two sources: where an "index.html" lies and what "package.json"
 * says. The index file sets a first answer, which a package file that parses then replaces. The
 * result is plain data, from which the dev server check is made without touching the disk again.
 */
#include "devserver/project_detection.hpp"

#include <algorithm>

#include "base/files.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"

namespace velmora::devserver {
namespace {

/// In order of precedence.
constexpr std::string_view kStaticRoots[] = {"", "dist", "public", "build"};
// The order decides when a package names both: "vite" wins over "next".
constexpr std::string_view kFrameworks[] = {"vite", "next"};

std::optional<std::string> find_static_root(const std::string& folder) {
  for (const std::string_view root : kStaticRoots) {
    if (is_regular_file(join_path(join_path(folder, root), "index.html"))) return std::string(root);
  }
  return std::nullopt;
}

std::vector<std::string> script_names(const json::value& package) {
  const json::value* scripts = find_member(package, "scripts");
  if (scripts == nullptr || !scripts->is_object()) return {};
  std::vector<std::string> names;
  for (const auto& script : scripts->get_object()) names.emplace_back(script.key());
  // Sorting makes the result independent of the order in which the package file lists its scripts.
  std::sort(names.begin(), names.end());
  return names;
}

/// The quoted name counts wherever it stands: as a dependency, a script's whole text or the package's name.
std::optional<std::string_view> find_framework(std::string_view package_text) {
  const std::string lowered = to_lower(package_text);
  for (const std::string_view framework : kFrameworks) {
    // The quotes are part of the search, so "vitest" or "vite --open" does not count as "vite",
    // while "Vite" does, as the text was lowered.
    if (contains(lowered, concat("\"", framework, "\""))) return framework;
  }
  return std::nullopt;
}

}  // namespace

WorkspaceServerInfo detect_project(const std::string& folder) {
  WorkspaceServerInfo project;
  project.static_root = find_static_root(folder);
  project.has_index_html = project.static_root.has_value();
  if (project.has_index_html) project.project_type = "static";

  const std::string package_path = join_path(folder, "package.json");
  project.has_package_json = is_regular_file(package_path);
  const auto package_text = project.has_package_json ? try_read_text_file(package_path) : std::nullopt;
  // A file that can't be read or parsed leaves the type as the index file set it: "static" or
  // "unknown", never "node".
  if (json::value package; package_text && try_parse_json(*package_text, package)) {
    project.package_scripts = script_names(package);
    project.project_type = find_framework(*package_text).value_or(project.has_index_html ? "static" : "node");
  }
  return project;
}

bool has_dev_server(const WorkspaceServerInfo& project) {
  return is_one_of(project.project_type, kFrameworks) && is_one_of("dev", project.package_scripts);
}

}  // namespace velmora::devserver
