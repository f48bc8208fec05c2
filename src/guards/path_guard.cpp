/*
 * Decides whether a path may be used by comparing two forms of it, as written and as resolved,
 * with fixed lists. validate_path() expands the tilde, resolves links, then checks both forms for
 * system folders, sensitive files and device names, in that order. The predicates compare text
 * only and never touch the disk, so they depend on the caller to expand, resolve and normalise
 * first.
 */
#include "guards/path_guard.hpp"

#include <algorithm>

#include "base/environment.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace velmora::guards {
namespace {

// Compared as plain text with no separator required after the prefix, so "/devel/app" is refused
// under "/dev".
constexpr std::string_view kProtectedPrefixes[] = {
    "/etc", "/proc", "/sys", "/dev", "/var/root", "/System", "/Library", "/private/etc", "/private/var/root"};

// Matched anywhere in the path. The closing dot of "/.env." catches ".env.local" but lets ".envrc"
// pass; a bare ".env" is caught by the endings below.
constexpr std::string_view kSensitiveFragments[] = {
    "/.ssh",       "/.aws",         "/.gnupg", "/.npmrc", "/.claude.json", "/.mcp.json",   "/.docker",       "/.kube",
    "/.config/gh", "/.credentials", "/.token", "/.env.",  "/.git/hooks",   "/.git/config", "/.config/gcloud"};

/// Shell start-up files and histories, git's configuration, the tokens of code hosts, package registries, databases
/// and secret stores, and private keys.
constexpr std::string_view kSensitiveEndings[] = {"/.bashrc",
                                                  "/.zshrc",
                                                  "/.zprofile",
                                                  "/.bash_profile",
                                                  "/.bash_history",
                                                  "/.zsh_history",
                                                  "/.sh_history",
                                                  "/fish_history",
                                                  "/.psql_history",
                                                  "/.mysql_history",
                                                  "/.sqlite_history",
                                                  "/.rediscli_history",
                                                  "/.dbshell",
                                                  "/.gitconfig",
                                                  "/.git-credentials",
                                                  "/.netrc",
                                                  "/.pgpass",
                                                  "/.pypirc",
                                                  "/.vault-token",
                                                  "/id_rsa",
                                                  "/id_ed25519",
                                                  "/.env",
                                                  ".pem",
                                                  ".key",
                                                  ".p12",
                                                  ".pfx"};

constexpr std::string_view kDeviceNames[] = {"con", "prn", "aux", "nul"};

bool is_reserved_name(std::string_view component) {
  // The stem ends at the first dot, not the last: "lpt9.tar.gz" gives "lpt9". A name such as
  // ".con" has an empty stem and is not reserved.
  const std::string stem = to_ascii_lower(component.substr(0, component.find('.')));
  // The size test must come before stem[3] is read. It also keeps "com10" out, while the digit
  // range leaves out "com0".
  const bool numbered_port =
      stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
  return numbered_port || is_one_of(stem, kDeviceNames);
}

/// A path that does not exist yet is resolved through its directory, so a link cannot lead a new file elsewhere.
std::string resolve(const std::string& path) {
  if (path_exists(path)) return canonical_or_same(path);
  const auto parent = parent_path(path);
  const auto name = file_name(path);
  if (parent && name && path_exists(*parent)) return join_path(canonical_or_same(*parent), *name);
  return path;
}

// Made for comparison only: "\sys\x" is checked as "/sys/x", but the path handed back to the
// caller keeps its own separators.
std::string check_text(std::string_view path) { return replace_all(to_valid_utf8(path), "\\", "/"); }

}  // namespace

std::string validate_path(std::string_view path) {
  // Comes before anything touches the disk, since system calls stop at a null byte and would see a
  // shorter path than the one checked.
  if (contains(path, '\0')) throw Error("Caminho inválido: contém byte nulo");
  const std::string expanded = expand_tilde(path);
  std::string resolved = resolve(expanded);

  const std::string reached = check_text(resolved);
  // Either form may be the only one that shows the problem: a link to "/etc" shows it once
  // resolved, while "/etc/../home/u" shows it only as written.
  const std::string written = check_text(expanded);
  // Loops itself instead of calling is_protected_path() because the message names the prefix. List
  // order decides which one: "/dev/../etc" matches "/etc" as resolved before "/dev" is tried.
  for (const std::string_view prefix : kProtectedPrefixes) {
    if (reached.starts_with(prefix) || written.starts_with(prefix)) {
      throw Error(concat("Acesso negado: diretório de sistema protegido '", prefix, "'"));
    }
  }
  if (is_sensitive_path(reached) || is_sensitive_path(written)) {
    throw Error("Acesso negado: arquivos sensíveis de credenciais, chaves ou shell protegidos");
  }
  if (has_reserved_name(reached) || has_reserved_name(written)) {
    throw Error("Acesso negado: nome de arquivo reservado do sistema");
  }
  return resolved;
}

std::string validate_agent_folder(std::string_view folder) {
  std::string resolved = validate_path(folder);
  // Absoluteness is tested on the expanded input, because resolving "." would already have made it
  // absolute. The root is tested on the resolved path, so a link to "/" is refused as well.
  if (!is_absolute(expand_tilde(folder)) || !parent_path(resolved)) {
    throw Error("Pasta de projeto inválida: informe o caminho absoluto de uma pasta que não seja a raiz");
  }
  return resolved;
}

std::string expand_tilde(std::string_view path) {
  path = trim(path);
  if (path == "~" || path.starts_with("~/") || path.starts_with("~\\")) {
    // substr(2) drops the tilde and its separator. Without a home directory the tilde stays as a
    // literal character, and "~user/x" is never expanded.
    if (const auto home = home_directory()) return path == "~" ? *home : join_path(*home, path.substr(2));
  }
  return std::string(path);
}

// Takes the text as it stands, without expanding a tilde, following links or converting
// backslashes.
bool is_protected_path(std::string_view path) { return starts_with_any(path, kProtectedPrefixes); }

bool is_sensitive_path(std::string_view path) {
  // The list entries mostly begin with a slash, so a relative ".env" is checked as "/.env";
  // otherwise it would match nothing.
  const std::string rooted = concat(is_absolute(path) ? "" : "/", path);
  return contains_any(rooted, kSensitiveFragments) || ends_with_any(rooted, kSensitiveEndings);
}

// Folders count as well as the file name, so "/home/u/Aux/notes.txt" is reserved. Backslashes must
// already be slashes, or the whole path would be a single component.
bool has_reserved_name(std::string_view path) { return std::ranges::any_of(split(path, '/'), is_reserved_name); }

}  // namespace velmora::guards
