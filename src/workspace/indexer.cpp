#include "workspace/indexer.hpp"

#include <optional>
#include <vector>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "db/retention.hpp"
#include "guards/existing_folder.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "workspace/index_rules.hpp"

namespace velmora::workspace {
namespace {

constexpr std::size_t kMaxFiles = 5000;
constexpr std::size_t kMaxFileBytes = 100 * 1024;
constexpr std::string_view kByteOrderMark = "\uFEFF";

struct IndexedFile {
  std::string path;
  std::string content;
};

std::optional<std::string> read_indexable_text(const std::string& path) {
  auto text = unless_error([&] { return read_regular_file(path, kMaxFileBytes); });
  if (!text || text->empty() || contains(*text, '\0') || !is_valid_utf8(*text)) return std::nullopt;
  if (text->starts_with(kByteOrderMark)) text->erase(0, kByteOrderMark.size());
  return text;
}

/// A directory's own files come before those of its subdirectories, so the limit cuts off the deeper ones first.
std::vector<IndexedFile> walk_index_files(const std::string& folder) {
  std::vector<IndexedFile> files;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    for (const DirectoryEntry& entry : list_directory_or_empty(directory)) {
      const std::string path = join_path(directory, entry.name);
      if (entry.type == DirectoryEntry::Type::kDirectory && !is_ignored_index_dir(entry.name)) {
        pending.push_back(path);
      } else if (entry.type == DirectoryEntry::Type::kFile && !is_ignored_index_file(entry.name)) {
        if (auto text = read_indexable_text(path)) files.push_back({to_valid_utf8(path), std::move(*text)});
        if (files.size() == kMaxFiles) return files;
      }
    }
  }
  return files;
}

void replace_rows(db::Connection& writer, std::string_view folder, const std::vector<IndexedFile>& files) {
  db::Transaction transaction(writer);
  db::delete_file_index_subtree(writer, folder);
  db::Statement insert = writer.prepare("INSERT INTO file_index (path, content) VALUES (?1, ?2)");
  for (const IndexedFile& file : files) {
    try {
      insert.bind(file.path, file.content).run();
    } catch (const Error&) {
      // One file may go missing. But after a rollback the old rows are back, and further inserts would double them.
      if (!transaction.is_open()) throw;
    }
  }
  transaction.commit();
}

}  // namespace

rt::Task<> index_workspace(db::DbState& database, std::string folder) {
  const std::string root = guards::validate_path(folder);
  // Only a folder that does not exist stays relative. It has no rows, and a blank one would match everybody else's.
  if (!is_absolute(root) || (path_exists(root) && !is_directory(root))) guards::require_existing_folder(root, folder);

  co_await rt::run_blocking([&] {
    const std::vector<IndexedFile> files = walk_index_files(root);
    database.writer.with([&](db::Connection& writer) { replace_rows(writer, to_valid_utf8(root), files); });
  });
  // A job of its own, so that the writers who have been waiting get their turn first.
  co_await rt::run_blocking([&] { database.writer.try_with(db::optimize_file_index); });
  // What was indexed of a folder that is gone has been dropped above all the same.
  guards::require_existing_folder(root, folder);
}

}  // namespace velmora::workspace
