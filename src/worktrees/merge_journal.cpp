#include "worktrees/merge_journal.hpp"

#include <cstdio>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "runtime/spawn.hpp"

namespace velmora::worktrees {
namespace {

/// Those of an earlier release, which had no owner.
constexpr std::size_t kFields = 5;
constexpr std::size_t kMaxBytes = 64 << 10;

/// Beside git's own merge state, in the repository that the checkout belongs to.
rt::Task<std::string> journal_path(const Checkout& checkout) {
  const rt::Output path = co_await checkout.git({"rev-parse", "--path-format=absolute", "--git-path", "velmora-merge"});
  if (!path.success() || trim(path.out).empty()) throw Error("no git directory");
  co_return std::string(trim(path.out));
}

}  // namespace

rt::Task<std::optional<MergeJournal>> MergeJournal::read(const Checkout& checkout) {
  std::optional<std::string> text;
  try {
    const std::string path = co_await journal_path(checkout);
    // A few names and hashes: anything longer is not one of ours.
    text = co_await rt::run_blocking([&] { return read_regular_file(path, kMaxBytes); });
  } catch (const Error&) {
  }
  if (!text) co_return std::nullopt;
  const std::vector<std::string_view> fields = split(*text, '\n');
  if (fields.size() < kFields) co_return std::nullopt;
  co_return MergeJournal{std::string(fields[0]), std::string(fields[1]),
                         std::string(fields[2]), std::string(fields[3]),
                         std::string(fields[4]), fields.size() > kFields ? std::string(fields[kFields]) : ""};
}

rt::Task<> MergeJournal::write(const Checkout& checkout) const {
  // Git refuses a line feed in a branch name; a task id that holds one is only found no more.
  const std::string path = co_await journal_path(checkout);
  const std::string text = concat(replace_all(task_id, "\n", " "), "\n", branch, "\n", target, "\n", head_before, "\n",
                                  branch_before, "\n", owner, "\n");
  co_await rt::run_blocking([&] { replace_file(path, text); });
}

rt::Task<> MergeJournal::forget(const Checkout& checkout) {
  try {
    const std::string path = co_await journal_path(checkout);
    co_await rt::run_blocking([&] { std::remove(path.c_str()); });
  } catch (const Error&) {
  }
}

}  // namespace velmora::worktrees
