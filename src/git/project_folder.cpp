/*
 * Gives a project folder its `.velmora/` and the ignore files that keep it out of git, giving up
 * silently where something cannot be written. Each step is guarded by itself, so a failed
 * directory does not stop the attempt at `.gitignore`.
 */
#include "git/project_folder.hpp"

#include <fcntl.h>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmora::git {
namespace {

constexpr std::string_view kVelmoraDirectory = ".velmora";

constexpr std::string_view kDefaultGitignore = R"(# Dependencies
node_modules/
.pnpm-store/

# Production builds and caches
.next/
dist/
build/
target/
.turbo/
.cache/
out/

# Environment and secrets
.env.local
.env.*.local
*.pem
*.key

# Logs, backups, velmora and worktrees
*.log
.velmora/
.velmora-worktrees/
.velmora-backup/

# OS files
.DS_Store
Thumbs.db
)";

/// Exclusive creation leaves an existing file alone and never writes through a dangling link.
void create_gitignore(const std::string& directory, std::string_view rules) {
  unless_error([&] {
    write_all(open_file(join_path(directory, ".gitignore"), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW).get(), rules);
  });
}

}  // namespace

void ensure_velmora_gitignore(const std::string& folder) {
  unless_error([&] { create_directories(join_path(folder, kVelmoraDirectory)); });
  create_gitignore(folder, kDefaultGitignore);
}

void hide_velmora_directory(const std::string& folder) {
  const std::string directory = join_path(folder, kVelmoraDirectory);
  // O_NOFOLLOW covers only the last part of the path, so a linked `.velmora` needs this check or
  // the file would land wherever it leads. The rule "*" matches the new `.gitignore` too.
  if (!is_symbolic_link(directory)) create_gitignore(directory, "*\n");
}

}  // namespace velmora::git
