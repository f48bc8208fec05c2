#include "workspace/workspace_path.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "guards/path_guard.hpp"

namespace velmora::workspace {
namespace {

constexpr const char* kOutsideWorkspace = "Acesso negado fora do workspace";

/// A failure reads "<complaint> '<shown>': <the system's reason>".
std::string canonical_or_complain(const std::string& path, std::string_view complaint, std::string_view shown) {
  try {
    return canonical_path(path);
  } catch (const OsError& failure) {
    throw Error(concat(complaint, " '", shown, "': ", failure.text()));
  }
}

std::string canonical_root(const std::optional<std::string>& root) {
  const std::string_view given = root ? trim(*root) : "";
  // "." is what the user interface holds while no project is open.
  if (given.empty() || given == ".") throw Error(kOutsideWorkspace);
  std::string canonical = canonical_or_complain(guards::expand_tilde(given), "Diretório raiz inválido", given);
  if (!parent_path(canonical)) throw Error("Acesso negado: raiz do sistema não permitida como workspace");
  return canonical;
}

/// Resolves the nearest ancestor that exists and puts the missing names back on it. A ".." among them is dropped.
std::string resolve_missing(std::string path) {
  std::string missing;
  do {
    if (const auto name = file_name(path)) missing = missing.empty() ? std::string(*name) : join_path(*name, missing);
    auto parent = parent_path(path);
    if (!parent) throw Error(kOutsideWorkspace);
    path = std::move(*parent);
  } while (!path_exists(path));
  const std::string ancestor = canonical_or_complain(path, "Diretório ancestral inválido", path);
  return missing.empty() ? ancestor : join_path(ancestor, missing);
}

std::string require_within(std::string path, std::string_view root) {
  if (!is_within(path, root)) throw Error(kOutsideWorkspace);
  return path;
}

}  // namespace

std::string resolve_workspace_path(std::string_view path, const std::optional<std::string>& root) {
  const std::string workspace = canonical_root(root);
  const std::string candidate = join_path(workspace, guards::expand_tilde(path));
  const std::string resolved =
      require_within(path_exists(candidate) ? canonical_or_complain(candidate, "Caminho inválido", candidate)
                                            : resolve_missing(candidate),
                     workspace);
  // The guard trims and resolves once more, which turns a harmless missing name such as ".. " into a way out.
  return require_within(guards::validate_path(resolved), workspace);
}

}  // namespace velmora::workspace
