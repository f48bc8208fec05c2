#include "workspace/file_access.hpp"

#include <algorithm>
#include <cerrno>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "workspace/workspace_path.hpp"

namespace velmora::workspace {
namespace {

constexpr std::uint64_t kMaxDepth = 10;

constexpr std::string_view kUnlistedNames[] = {
    ".git", "dist", ".dist", "target", "node_modules", ".velmora-backup", ".velmora-worktrees"};

std::vector<FileTreeNode> build_dir_tree(const std::string& directory, std::uint64_t levels) {
  std::vector<FileTreeNode> nodes;
  for (const DirectoryEntry& entry : list_directory_or_empty(directory)) {
    if (is_one_of(entry.name, kUnlistedNames)) continue;
    const std::string path = join_path(directory, entry.name);
    FileTreeNode node{to_valid_utf8(entry.name), to_valid_utf8(path), entry.type == DirectoryEntry::Type::kDirectory};
    if (node.is_dir && levels > 1) node.children = build_dir_tree(path, levels - 1);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

/// Far more than anything the editor is for. The answer of a text of control characters is six times as long.
constexpr std::size_t kMaxReadBytes = 64 << 20;

std::string read_within_limit(const std::string& file) {
  try {
    return read_regular_file(file, kMaxReadBytes);
  } catch (const OsError& error) {
    if (error.code() != EFBIG) throw;
    throw Error("Não é possível ler o arquivo: ele tem mais de 64 MiB, o limite do editor");
  }
}

}  // namespace

rt::Task<std::vector<FileTreeNode>> read_dir(std::string path, std::optional<std::string> root,
                                             std::optional<std::uint64_t> depth) {
  const std::string directory = resolve_workspace_path(path, root);
  const std::uint64_t levels = std::clamp<std::uint64_t>(depth.value_or(kMaxDepth), 1, kMaxDepth);
  try {
    co_return co_await rt::run_blocking([&] { return build_dir_tree(directory, levels); });
  } catch (const std::exception&) {
    throw Error("Blocking read_dir failed");
  }
}

rt::Task<std::string> read_file(std::string path, std::optional<std::string> root) {
  const std::string file = resolve_workspace_path(path, root);
  co_return co_await rt::run_blocking([&] {
    std::string content = read_within_limit(file);
    if (!is_valid_utf8(content)) {
      throw Error("Não é possível ler o arquivo: contém dados binários ou codificação UTF-8 inválida");
    }
    return content;
  });
}

rt::Task<> write_file(std::string path, std::string contents, std::optional<std::string> root) {
  const std::string file = resolve_workspace_path(path, root);
  // The rename would say the same, but for the root itself only after a temporary was written outside the workspace.
  if (is_directory(file)) throw OsError(EISDIR);
  co_await rt::run_blocking([&] {
    // What an earlier write into this folder left when it was killed, such as half of a large file.
    if (const auto folder = parent_path(file)) remove_abandoned_temporaries(folder->empty() ? "." : *folder);
    replace_file(file, contents);
  });
}

}  // namespace velmora::workspace
