#include "squads/run_journal.hpp"

#include <fcntl.h>

#include <cstdio>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"
#include "runtime/spawn.hpp"

namespace velmora::squads {
namespace {

constexpr std::string_view kPrefix = "velmora-squad-";
constexpr std::size_t kFields = 4;
/// A few names: anything longer is not one of ours.
constexpr std::size_t kMaxBytes = 64 << 10;

/// The run id in the file's name, as hexadecimal digits: the id is the user interface's, and may hold a "/".
std::string file_name_of(std::string_view run_id) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string name(kPrefix);
  for (const unsigned char byte : run_id) name += {kDigits[byte >> 4], kDigits[byte & 15]};
  return name;
}

/// Beside git's own state of the checkout. Throws Error outside a repository.
rt::Task<std::string> git_directory(const std::string& project) {
  const rt::Output found = co_await git::read_git(project, {"rev-parse", "--absolute-git-dir"});
  if (!found.success() || trim(found.out).empty()) throw Error("no git directory");
  co_return std::string(trim(found.out));
}

std::optional<RunJournal> parse(std::string_view text) {
  const std::vector<std::string_view> fields = split(text, '\n');
  if (fields.size() < kFields) return std::nullopt;
  return RunJournal{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
}

std::vector<RunJournal> read_journals(const std::string& directory) {
  std::vector<RunJournal> journals;
  for (const DirectoryEntry& entry : list_directory_or_empty(directory)) {
    if (entry.type != DirectoryEntry::Type::kFile || !entry.name.starts_with(kPrefix)) continue;
    const auto text = unless_error([&] { return read_regular_file(join_path(directory, entry.name), kMaxBytes); });
    auto journal = text ? parse(*text) : std::nullopt;
    if (journal && file_name_of(journal->run_id) == entry.name) journals.push_back(std::move(*journal));
  }
  return journals;
}

}  // namespace

rt::Task<std::vector<RunJournal>> RunJournal::read_all(std::string project) {
  std::optional<std::string> directory;
  try {
    directory = co_await git_directory(project);
  } catch (const Error&) {
  }
  if (!directory) co_return std::vector<RunJournal>();
  co_return co_await rt::run_blocking([&] { return read_journals(*directory); });
}

rt::Task<> RunJournal::write_once(std::string project) const {
  try {
    const std::string path = join_path(co_await git_directory(project), file_name_of(run_id));
    const std::string text = concat(owner, "\n", run_id, "\n", branch, "\n", branch_before, "\n");
    co_await rt::run_blocking([&] {
      // A run id that holds a line feed is not one of the interface's; such a run is only not put right after a kill.
      if (contains(run_id, '\n')) return;
      const UniqueFd file = open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
      write_all(file.get(), text);
    });
  } catch (const Error&) {
  }
}

rt::Task<> RunJournal::forget(std::string project, std::string run_id) {
  try {
    const std::string path = join_path(co_await git_directory(project), file_name_of(run_id));
    co_await rt::run_blocking([&] { std::remove(path.c_str()); });
  } catch (const Error&) {
  }
}

}  // namespace velmora::squads
