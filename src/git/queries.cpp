/*
 * Answers questions about a repository by running git and reading its output, and checks out
 * revisions. Folders pass `validate_path` before git runs in them, and revisions are vetted before
 * git sees them, so that none can act as an option. `require_ran` makes a git that could not be
 * started an error, while one that ran and failed usually just leaves the answer empty; the
 * checkout reports both.
 */
#include "git/queries.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "git/run_git.hpp"
#include "guards/path_guard.hpp"

namespace velmora::git {
namespace {

/// "--" keeps the revision from being taken for a path.
rt::Task<rt::Output> diff(std::string folder, std::string revision) {
  return read_git(std::move(folder), {"diff", std::move(revision), "--"});
}

bool is_well_formed_revision(std::string_view revision) {
  constexpr std::u32string_view kPunctuation = U"-./@^_{}~";
  if (revision.empty() || revision.starts_with('-')) return false;
  for (std::size_t position = 0; position < revision.size();) {
    // `next_character` advances `position`, so the loop has no step of its own. Judging characters
    // and not bytes lets "feature/ação_1.x-y" pass, while the colon in "HEAD:README.md" is
    // refused.
    const char32_t character = next_character(revision, position);
    if (!is_alphanumeric(character) && kPunctuation.find(character) == kPunctuation.npos) return false;
  }
  return true;
}

}  // namespace

rt::Task<std::string> get_git_branch(std::string folder) {
  const std::string project = guards::validate_path(folder);
  const rt::Output shown = require_ran(co_await read_git(project, {"branch", "--show-current"}));
  // On a detached HEAD git succeeds and prints nothing, so that answer is empty as well.
  co_return shown.success() ? std::string(trim(shown.out)) : std::string();
}

rt::Task<std::vector<std::string>> get_git_status(std::string folder) {
  const std::string project = guards::validate_path(folder);
  // The window polls this, and the index lock that a plain status takes would make a concurrent merge fail.
  const rt::Output status = require_ran(co_await read_git(project, {"--no-optional-locks", "status", "--porcelain"}));
  std::vector<std::string> lines;
  for (const std::string_view line : split_lines(status.out)) {
    if (!line.empty()) lines.emplace_back(line);
  }
  co_return lines;
}

rt::Task<std::string> get_git_diff(std::string folder, std::optional<std::string> rev) {
  const std::string project = guards::validate_path(folder);
  // Program arguments end at their first NUL, so git would see only the part before it.
  if (rev && (rev->starts_with('-') || contains(*rev, '\0'))) throw Error("Revisão Git inválida");

  rt::Output shown = require_ran(co_await diff(project, rev.value_or("HEAD~1..HEAD")));
  // The range fails when the only commit has no parent and is blank after an empty commit; both
  // cases lead here. A given `rev` is never replaced.
  if (!rev && is_blank(shown.out)) shown = co_await diff(project, "HEAD");
  co_return std::move(shown.out);
}

rt::Task<std::string> resolve_git_revision(std::string folder, std::string rev) {
  const std::string revision(trim(rev));
  if (!is_well_formed_revision(revision)) throw Error("Revisão Git inválida");
  const std::string project = guards::validate_path(folder);

  // "^{commit}" follows a tag to its commit and rejects trees and files; "--verify" rejects ranges
  // such as "main..x".
  const rt::Output resolved =
      require_ran(co_await read_git(project, {"rev-parse", "--quiet", "--verify", revision + "^{commit}"}));
  co_return resolved.success() ? std::string(trim(resolved.out)) : std::string();
}

rt::Task<bool> is_git_tracked(std::string folder, std::string path) {
  const std::string project = guards::validate_path(folder);
  // The file that links on the way lead to, asked of the innermost repository that holds it, a submodule's included.
  const std::string file = canonical_or_same(path.starts_with('/') ? path : join_path(project, path));
  const std::optional<std::string> directory = parent_path(file);
  if (!directory || !is_directory(*directory)) co_return false;
  // Links may have led out of the project, so the folder that git will run in is checked anew.
  const std::string checked = guards::validate_path(*directory);
  // Literally, so that a name such as ":(glob)*" matches only itself; and without the folder's file-system monitor,
  // which a copied repository's configuration could name.
  const rt::Output listed = require_ran(
      co_await read_git(checked, {"--literal-pathspecs", "-c", "core.fsmonitor=false", "ls-files", "-z", "--", file}));
  if (listed.success()) co_return !listed.out.empty();
  // `ls-files` fails outside a repository as well as on a broken index. This second question tells
  // them apart: the first case is a plain false, the second an error.
  const rt::Output inside = require_ran(co_await read_git(checked, {"rev-parse", "--is-inside-work-tree"}));
  if (!inside.success() || trim(inside.out) != "true") co_return false;
  throw Error(concat("O git não soube dizer se acompanha o arquivo: ", trim(listed.err)));
}

rt::Task<> git_checkout_time(std::string folder, std::string commit_hash) {
  const std::string revision(trim(commit_hash));
  if (!is_well_formed_revision(revision)) throw Error("Hash de commit inválido");
  const std::string project = guards::validate_path(folder);

  const rt::Output resolved = require_ran(co_await run_git(project, {"rev-parse", "--verify", revision + "^{commit}"}));
  if (!resolved.success()) throw Error("Hash de commit inválido ou inexistente");
  // The revision goes in as given, not as the resolved hash, because a hash would detach HEAD
  // where a branch name keeps it on the branch. The "--" stops a name from being taken for a path,
  // whose checkout would overwrite local edits.
  require_success(co_await run_git(project, {"checkout", revision, "--"}));
}

}  // namespace velmora::git
