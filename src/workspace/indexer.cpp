#include "workspace/indexer.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "db/retention.hpp"
#include "db/subtree_filter.hpp"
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

/// A row of the folder's subtree as stored.
struct StoredRow {
  std::int64_t rowid;
  std::string path;
  std::string content;
};

std::vector<StoredRow> stored_rows(db::Connection& writer, std::string_view folder) {
  const db::SubtreeFilter subtree(folder);
  return writer
      .query(concat("SELECT rowid, path, content FROM file_index WHERE ", db::SubtreeFilter::kCondition,
                    " ORDER BY rowid"),
             subtree.folder, subtree.below_slash, subtree.below_backslash)
      .map_rows([](const db::Statement& row) {
        return StoredRow{row.integer(0), row.try_text(1).value_or(""), row.try_text(2).value_or("")};
      });
}

/// What changes between the stored rows and the walk, so that the files whose text is unchanged are neither deleted
/// nor tokenised again. The rows stay in walk order: the files that have rows must be the first of the walk, stored in
/// its order, and new ones follow them. Nothing otherwise, and all rows are replaced.
struct RowChanges {
  std::vector<std::int64_t> deleted;
  /// A stored row, and the file whose new text it takes.
  std::vector<std::pair<std::int64_t, const IndexedFile*>> updated;
  std::vector<const IndexedFile*> inserted;
};

std::optional<RowChanges> plan_changes(const std::vector<StoredRow>& rows, const std::vector<IndexedFile>& files) {
  std::unordered_map<std::string_view, std::size_t> position_of;
  for (std::size_t i = 0; i < files.size(); ++i) position_of.emplace(files[i].path, i);
  RowChanges changes;
  std::size_t kept = 0;
  for (const StoredRow& row : rows) {
    const auto found = position_of.find(row.path);
    // A file that is gone, or a second row of a file already kept.
    if (found == position_of.end() || found->second < kept) {
      changes.deleted.push_back(row.rowid);
      continue;
    }
    if (found->second != kept) return std::nullopt;
    const IndexedFile& file = files[kept++];
    if (row.content != file.content) changes.updated.emplace_back(row.rowid, &file);
  }
  for (std::size_t i = kept; i < files.size(); ++i) changes.inserted.push_back(&files[i]);
  return changes;
}

/// One file may go missing. But after a rollback the old rows are back, and further writes would double them.
template <class Write>
void write_unless_lost(const db::Transaction& transaction, Write&& write) {
  try {
    write();
  } catch (const Error&) {
    if (!transaction.is_open()) throw;
  }
}

void replace_rows(db::Connection& writer, std::string_view folder, const std::vector<IndexedFile>& files) {
  db::Transaction transaction(writer);
  const std::optional<RowChanges> changes = plan_changes(stored_rows(writer, folder), files);
  db::Statement insert = writer.prepare("INSERT INTO file_index (path, content) VALUES (?1, ?2)");
  if (!changes) {
    db::delete_file_index_subtree(writer, folder);
    for (const IndexedFile& file : files)
      write_unless_lost(transaction, [&] { insert.bind(file.path, file.content).run(); });
    transaction.commit();
    return;
  }
  if (!changes->deleted.empty()) {
    db::Statement remove = writer.prepare("DELETE FROM file_index WHERE rowid = ?1");
    for (const std::int64_t rowid : changes->deleted) remove.bind(rowid).run();
  }
  if (!changes->updated.empty()) {
    db::Statement update = writer.prepare("UPDATE file_index SET content = ?2 WHERE rowid = ?1");
    for (const auto& change : changes->updated) {
      write_unless_lost(transaction, [&] { update.bind(change.first, change.second->content).run(); });
    }
  }
  for (const IndexedFile* file : changes->inserted) {
    write_unless_lost(transaction, [&] { insert.bind(file->path, file->content).run(); });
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
