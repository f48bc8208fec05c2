#include "workspace/grep.hpp"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "workspace/grep_walk.hpp"
#include "workspace/line_matcher.hpp"

namespace velmora::workspace {
namespace {

constexpr std::size_t kMaxMatches = 200;
constexpr std::size_t kMaxFileBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxLineCharacters = 200;
constexpr unsigned kMaxThreads = 16;
/// As grep(1) and git do, a file with a zero byte this near its start is taken for binary.
constexpr std::size_t kBinaryTestBytes = 8192;
/// Files are handed out in batches that grow to this size: the first matches come at once, and later the threads
/// seldom meet at the lock.
constexpr std::size_t kMaxBatchFiles = 32;
/// Folders are listed ahead of the hand-out until this many files wait; a search that soon has its 200 matches does
/// not list the whole tree.
constexpr std::size_t kListedFilesAhead = 4096;

/// One search, shared by several threads. Folders are listed by any thread, ahead of the hand-out, which passes
/// through them depth first in the order the system lists them. Threads take the files in that walk order, finish
/// every file they take, and take no more once there are enough matches. So the searched files are always a beginning
/// of the walk, and the answer is the one that a single thread would give.
class ParallelGrep {
 public:
  ParallelGrep(const std::string& folder, LineMatcher matcher)
      : folder_prefix_length_(join_path(folder, "").size()),
        matcher_(std::move(matcher)),
        root_(std::make_unique<Folder>(folder)) {
    unlisted_.push_back(root_.get());
    cursor_.push_back({root_.get(), 0});
  }

  std::vector<GrepMatch> run() {
    std::vector<std::future<void>> helpers;
    for (unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMaxThreads); threads > 1; --threads) {
      helpers.push_back(std::async(std::launch::async, [this] { work(); }));
    }
    work();
    for (auto& helper : helpers) helper.get();
    return first_matches();
  }

 private:
  struct Folder;
  /// A file when `folder` is null.
  struct Entry {
    std::string path;
    std::unique_ptr<Folder> folder;
  };
  struct Folder {
    explicit Folder(std::string path) : path(std::move(path)) {}
    std::string path;
    bool listed = false;
    std::vector<Entry> entries;
  };
  /// Where the hand-out stands in one folder of the path it walks down.
  struct Place {
    Folder* folder;
    std::size_t next;
  };
  struct File {
    std::size_t walk_position;
    std::string path;
  };

  void work() {
    std::unique_lock lock(mutex_);
    std::vector<File> batch;
    while (!finished()) {
      if (!unlisted_.empty() && (files_ahead_ < kListedFilesAhead || hand_out_waits())) {
        Folder* folder = unlisted_.back();
        unlisted_.pop_back();
        lock.unlock();
        std::vector<Entry> entries = list(folder->path);
        lock.lock();
        install(*folder, std::move(entries));
        changed_.notify_all();
        continue;
      }
      batch.clear();
      take_files(batch);
      if (batch.empty()) {
        // Another thread lists the folder that comes next.
        if (hand_out_waits() && unlisted_.empty()) changed_.wait(lock);
        continue;
      }
      lock.unlock();
      for (File& file : batch) {
        if (auto matches = search_file(file.path); !matches.empty()) {
          lock.lock();
          match_count_ += matches.size();
          matches_by_walk_position_.emplace(file.walk_position, std::move(matches));
          lock.unlock();
        }
      }
      lock.lock();
    }
    changed_.notify_all();
  }

  bool finished() const { return match_count_ >= kMaxMatches || cursor_.empty(); }

  bool hand_out_waits() const { return !cursor_.empty() && !cursor_.back().folder->listed; }

  /// The folder's files, and the folders worth entering, in the order the system lists them.
  static std::vector<Entry> list(const std::string& path) {
    std::vector<Entry> entries;
    for (DirectoryEntry& entry : list_directory_or_empty(path)) {
      std::string entry_path = join_path(path, entry.name);
      if (entry.type == DirectoryEntry::Type::kFile) {
        entries.push_back({std::move(entry_path), nullptr});
      } else if (entry.type == DirectoryEntry::Type::kDirectory && is_worth_entering(entry.name, entry_path)) {
        auto folder = std::make_unique<Folder>(entry_path);
        entries.push_back({std::move(entry_path), std::move(folder)});
      }
    }
    return entries;
  }

  void install(Folder& folder, std::vector<Entry> entries) {
    folder.entries = std::move(entries);
    folder.listed = true;
    // Its first subfolder is listed first, as the hand-out comes to it first.
    for (auto entry = folder.entries.rbegin(); entry != folder.entries.rend(); ++entry) {
      if (entry->folder) {
        unlisted_.push_back(entry->folder.get());
      } else {
        ++files_ahead_;
      }
    }
  }

  /// The next files in walk order, as many as the batch size allows and the listed folders hold.
  void take_files(std::vector<File>& batch) {
    while (batch.size() < batch_size_ && !cursor_.empty()) {
      Place& place = cursor_.back();
      Folder& folder = *place.folder;
      if (!folder.listed) break;
      if (place.next == folder.entries.size()) {
        // Its files and subfolders are all handed out.
        std::vector<Entry>().swap(folder.entries);
        cursor_.pop_back();
        continue;
      }
      Entry& entry = folder.entries[place.next++];
      if (entry.folder) {
        cursor_.push_back({entry.folder.get(), 0});
      } else {
        --files_ahead_;
        batch.push_back({files_taken_++, std::move(entry.path)});
      }
    }
    if (!batch.empty()) batch_size_ = std::min(batch_size_ * 2, kMaxBatchFiles);
  }

  std::vector<GrepMatch> search_file(const std::string& path) const {
    if (holds_secrets(path)) return {};
    const std::string text = unless_error([&] { return read_regular_file(path, kMaxFileBytes); }).value_or("");
    if (contains(std::string_view(text).substr(0, kBinaryTestBytes), '\0')) return {};
    const auto lines = matcher_.find_lines(text, kMaxMatches);
    // In this order, the many files without a match are never validated.
    if (lines.empty() || !is_valid_utf8(text)) return {};

    const std::string file = to_valid_utf8(path.substr(folder_prefix_length_));
    std::vector<GrepMatch> matches;
    for (const LineMatcher::Line& line : lines) {
      matches.push_back({file, line.number, std::string(truncate_characters(trim(line.text), kMaxLineCharacters))});
    }
    return matches;
  }

  std::vector<GrepMatch> first_matches() const {
    std::vector<GrepMatch> all;
    for (const auto& [position, matches] : matches_by_walk_position_)
      all.insert(all.end(), matches.begin(), matches.end());
    all.resize(std::min(all.size(), kMaxMatches));
    return all;
  }

  const std::size_t folder_prefix_length_;
  const LineMatcher matcher_;

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::unique_ptr<Folder> root_;
  std::vector<Place> cursor_;
  std::vector<Folder*> unlisted_;
  std::size_t files_ahead_ = 0;
  std::size_t batch_size_ = 1;
  std::size_t files_taken_ = 0;
  std::size_t match_count_ = 0;
  std::map<std::size_t, std::vector<GrepMatch>> matches_by_walk_position_;
};

}  // namespace

rt::Task<std::vector<GrepMatch>> search_workspace_grep(std::string folder, std::string query,
                                                       std::optional<bool> case_sensitive) {
  if (is_blank(query)) co_return std::vector<GrepMatch>();
  const std::string root = guards::validate_path(folder);
  // It would walk the whole machine.
  if (!parent_path(root)) throw Error("Acesso negado: raiz do sistema não permitida como workspace");
  co_return co_await rt::run_blocking(
      [&] { return ParallelGrep(root, LineMatcher(query, case_sensitive.value_or(false))).run(); });
}

}  // namespace velmora::workspace
