#include "worktrees/merge_journal.hpp"

#include <cstdio>
#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "runtime/spawn.hpp"

namespace velmora::worktrees {
namespace {

constexpr std::size_t kFields = 5;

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
    text = co_await rt::run_blocking([&] { return try_read_text_file(path); });
  } catch (const Error&) {
  }
  if (!text) co_return std::nullopt;
  const std::vector<std::string_view> fields = split(*text, '\n');
  if (fields.size() < kFields) co_return std::nullopt;
  co_return MergeJournal{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3]),
                         std::string(fields[4])};
}

rt::Task<> MergeJournal::write(const Checkout& checkout) const {
  // Git refuses a line feed in a branch name; a task id that holds one is only found no more.
  const std::string path = co_await journal_path(checkout);
  const std::string text =
      concat(replace_all(task_id, "\n", " "), "\n", branch, "\n", target, "\n", head_before, "\n", branch_before, "\n");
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
