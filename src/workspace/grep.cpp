#include "workspace/grep.hpp"

#include <algorithm>
#include <future>
#include <map>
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
constexpr unsigned kMaxThreads = 8;
/// As grep(1) and git do, a file with a zero byte this near its start is taken for binary.
constexpr std::size_t kBinaryTestBytes = 8192;

/// One search, shared by several threads. They take the files in walk order, finish every file they take, and take no
/// more once there are enough matches. So the searched files are always a beginning of the walk, and the answer is the
/// one that a single thread would give.
class ParallelGrep {
 public:
  ParallelGrep(const std::string& folder, LineMatcher matcher)
      : folder_prefix_length_(join_path(folder, "").size()), matcher_(std::move(matcher)), walk_(folder) {}

  std::vector<GrepMatch> run() {
    std::vector<std::future<void>> helpers;
    for (unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxThreads); threads > 1; --threads) {
      helpers.push_back(std::async(std::launch::async, [this] { search_files(); }));
    }
    search_files();
    for (auto& helper : helpers) helper.get();
    return first_matches();
  }

 private:
  struct File {
    std::size_t walk_position;
    std::string path;
  };

  void search_files() {
    while (const auto file = take_file()) {
      if (auto matches = search_file(file->path); !matches.empty()) keep(*file, std::move(matches));
    }
  }

  std::optional<File> take_file() {
    const std::lock_guard lock(mutex_);
    if (match_count_ >= kMaxMatches) return std::nullopt;
    auto path = walk_.next_file();
    if (!path) return std::nullopt;
    return File{files_taken_++, std::move(*path)};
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

  void keep(const File& file, std::vector<GrepMatch> matches) {
    const std::lock_guard lock(mutex_);
    match_count_ += matches.size();
    matches_by_walk_position_.emplace(file.walk_position, std::move(matches));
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
  GrepWalk walk_;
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
