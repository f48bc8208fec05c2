/*
 * Finishes a merge that stopped on conflicts: lists the unmerged files, settles and stages them
 * one after another, then commits. What is on disk decides how a file is settled: a missing one is
 * taken from the task's branch or removed, one without markers is checked and staged as it stands,
 * and one with markers goes to the `claude` CLI. The first failure ends the run with files
 * possibly rewritten or staged already, so the caller has to undo the merge.
 */
#include "worktrees/conflict_resolution.hpp"

#include <optional>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tool_environment.hpp"
#include "worktrees/resolved_file_check.hpp"

namespace velmora::worktrees {
namespace {

constexpr std::string_view kFence = "```";
constexpr std::string_view kResolutionPrompt =
    "Resolve the git merge conflict markers in this file. Integrate both changes logically. Output ONLY the resolved "
    "file text with no markdown fences, no preamble:\n\n";

// Wants all three markers, since `=======` alone may just underline a heading.
bool has_conflict_markers(std::string_view text) {
  return contains(text, "<<<<<<<") && contains(text, "=======") && contains(text, ">>>>>>>");
}

bool is_wrapped_in_fence(std::string_view text) {
  return trim_start(text).starts_with(kFence) && trim_end(text).ends_with(kFence);
}

/// Reading or writing such a path would reach some other file, possibly outside the project.
bool leads_through_link(const std::string& path) { return is_symbolic_link(path) || canonical_or_same(path) != path; }

/// A larger file is not resolved: it would crowd the model's context, and one that the project holds can be of any
/// size.
constexpr std::size_t kLargestConflictedFile = 1024 * 1024;

// Answers nothing for a file that cannot be read, is over the size limit or is not valid UTF-8,
// and the callers then don't stage it. The lambda may refer to `path` because this coroutine waits
// for it to end.
rt::Task<std::optional<std::string>> read_text(const std::string& path) {
  co_return co_await rt::run_blocking([&]() -> std::optional<std::string> {
    auto text = unless_error([&] { return read_regular_file(path, kLargestConflictedFile); });
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return text;
  });
}

/// `["a.txt", "b.txt"]`
std::string in_list_form(const std::vector<std::string>& files) {
  std::vector<std::string> quoted;
  for (const std::string& file : files) quoted.push_back(to_json_text(json::string(file)));
  return concat("[", join(quoted, ", "), "]");
}

// Keeps references only, so the request and the checkout must outlive every task started here.
class ConflictResolver {
 public:
  ConflictResolver(const MergeRequest& request, const Checkout& checkout) : request_(request), checkout_(checkout) {}

  rt::Task<bool> resolve(const std::vector<std::string>& files, const std::string& target) const {
    for (const std::string& file : files) {
      if (!co_await settle(file)) co_return false;
    }
    if (!co_await checkout_.git_succeeds({"diff", "--check"})) {
      co_await request_.write_line("\n[GIT MERGE CONFLICT] Falha de integridade sintática ou marcadores residuais em " +
                                   in_list_form(files) + ". Commit cancelado.\n");
      co_return false;
    }
    const std::string message = "merge (auto-resolved by velmora): " + request_.worktree.branch + " into " + target;
    // MERGE_HEAD is still there at this point, so git records both parents and this commit
    // completes the merge.
    if (!co_await checkout_.git_succeeds({"commit", "--no-edit", "-m", message})) co_return false;
    co_await request_.write_line("\n[GIT MERGE AUTO-RESOLVE] Conflitos em " + in_list_form(files) +
                                 " resolvidos e verificados com integridade sintática!\n");
    co_return true;
  }

 private:
  rt::Task<bool> settle(const std::string& file) const {
    const std::string path = checkout_.path_of(file);
    if (leads_through_link(path)) co_return false;
    if (!path_exists(path)) co_return co_await settle_missing(file);
    const std::optional<std::string> text = co_await read_text(path);
    if (!text) co_return false;
    // Some conflicts leave no markers: when one side changed a file that the other deleted, git
    // leaves the changed version whole. Such a text skips the agent but not the check.
    if (has_conflict_markers(*text)) co_return co_await settle_by_agent(file, *text);
    if (!check_resolved_file(file, *text)) co_return false;
    co_return co_await stage(file);
  }

  /// Takes the task's version when there is a sound one, and removes the path otherwise.
  rt::Task<bool> settle_missing(const std::string& file) const {
    // In a merge, "theirs" is the branch being merged in. Git fails here when the index has no
    // version from that side, as when the task deleted the file, and the path is then removed
    // below.
    if (co_await checkout_.git_succeeds({"checkout", "--theirs", "--", literal_pathspec(file)})) {
      const std::string path = checkout_.path_of(file);
      // The path was missing when `settle` looked at it; the checkout may just have created it as
      // a link.
      if (leads_through_link(path)) co_return false;
      const std::optional<std::string> text = co_await read_text(path);
      if (text && check_resolved_file(file, *text)) co_return co_await stage(file);
    }
    co_return co_await checkout_.git_succeeds({"rm", "-f", "--", literal_pathspec(file)});
  }

  // `resolved` is a view into `answer.out`, so `answer` has to live until the file is written. The
  // text is checked before the write: a failed run or a rejected answer leaves the conflicted file
  // as it was.
  rt::Task<bool> settle_by_agent(const std::string& file, const std::string& conflicted) const {
    const rt::Output answer = co_await ask_agent(concat(kResolutionPrompt, conflicted));
    const std::string_view resolved = without_fence(answer.out, conflicted);
    if (!answer.success() || !check_resolved_file(file, resolved)) co_return false;
    const auto write = [&] { return unless_error([&] { replace_file(checkout_.path_of(file), resolved); }); };
    if (!co_await rt::run_blocking(write)) co_return false;
    co_return co_await stage(file);
  }

  rt::Task<rt::Output> ask_agent(std::string prompt) const {
    auto [args, input] = rt::print_prompt("--print", std::move(prompt));
    rt::Command command = rt::tool_command("claude", std::move(args), request_.worktree.folder);
    command.input = std::move(input);
    command.grouping = rt::Command::Grouping::kOwnGroup;
    // The cancel counts too: a task that was killed just before this agent started has had no process to kill.
    return rt::run_command(std::move(command), rt::any_of({rt::after(request_.resolver_time_limit), request_.cancel}),
                           request_.track_process);
  }

  // Adding the path replaces its conflict entries in the index with a single plain one; git
  // refuses to commit while an unmerged entry remains.
  rt::Task<bool> stage(const std::string& file) const {
    return checkout_.git_succeeds({"add", "--", literal_pathspec(file)});
  }

  const MergeRequest& request_;
  const Checkout& checkout_;
};

}  // namespace

// With no unmerged files the merge failed for some other reason, and the answer is unresolved with
// an empty list. `files` is moved into the result only after `resolve`, which reads it by
// reference, has ended.
rt::Task<Resolution> resolve_merge_conflicts(const MergeRequest& request, const Checkout& checkout,
                                             std::string target) {
  std::vector<std::string> files = co_await checkout.list_files({"diff", "-z", "--name-only", "--diff-filter=U"});
  if (files.empty()) co_return Resolution{};
  const bool resolved = co_await ConflictResolver(request, checkout).resolve(files, target);
  co_return Resolution{resolved, std::move(files)};
}

// Answers a view into `answer`, which must outlive it. With "```ts\ncode\n```\n" the cut after the
// first fence leaves "ts\ncode\n```\n", the cut after the newline "code\n```\n", and the cut at
// the last fence "code\n".
std::string_view without_fence(std::string_view answer, std::string_view conflicted) {
  const std::size_t opening = answer.find(kFence);
  if (opening == answer.npos) return answer;
  // Fences that belong to the file are no wrapping: cutting at them would leave only a README's code samples.
  if (contains(conflicted, kFence) && (!is_wrapped_in_fence(answer) || is_wrapped_in_fence(conflicted))) return answer;

  answer.remove_prefix(opening + kFence.size());
  // Drops the language name after the opening fence. An answer on one line has no newline, and its
  // text is kept.
  if (contains(answer, '\n')) answer.remove_prefix(answer.find('\n') + 1);
  // Without a closing fence `rfind` gives `npos`, and `substr` then keeps the whole rest.
  return answer.substr(0, answer.rfind(kFence));
}

}  // namespace velmora::worktrees
