#include "git/project_folder.hpp"

#include <fcntl.h>

#include "base/directories.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmora::git {
namespace {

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

}  // namespace

void ensure_velmora_gitignore(const std::string& folder) {
  unless_error([&] { create_directories(join_path(folder, ".velmora")); });
  // Exclusive creation leaves an existing file alone and never writes through a dangling link.
  unless_error([&] {
    write_all(open_file(join_path(folder, ".gitignore"), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW).get(),
              kDefaultGitignore);
  });
}

}  // namespace velmora::git
