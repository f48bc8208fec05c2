#include "tasks/start.hpp"

#include "agents/cli_options.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "base/uuid.hpp"
#include "git/project_folder.hpp"
#include "git/run_git.hpp"
#include "guards/existing_folder.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "tasks/git_exclude.hpp"
#include "tasks/providers.hpp"
#include "tasks/runner.hpp"
#include "tasks/task_log.hpp"
#include "worktrees/ownership.hpp"

namespace velmora::tasks {
namespace {

using worktrees::TaskWorktree;

constexpr std::size_t kShortIdBytes = 8;

void check_provider(std::string_view provider) {
  provider = trim(provider);
  if (provider.starts_with(kCustomProviderPrefix)) {
    validate_custom_provider(provider.substr(kCustomProviderPrefix.size()));
  }
}

/// git would take a leading "-" for an option.
void check_reference(std::string_view name, const char* refusal) {
  if (name.starts_with('-') || contains(name, '\0')) throw Error(refusal);
}

TaskWorktree name_worktree(const std::string& folder, const std::string& task_id) {
  const std::string short_id(truncate_bytes(task_id, kShortIdBytes));
  const std::string branch = "task-" + short_id;
  return {.task_id = task_id,
          .short_id = short_id,
          .folder = folder,
          .path = concat(folder, "/.velmora-worktrees/", branch),
          .branch = branch};
}

/// A task that the application does not live to finish leaves its folder to be put right at the next start.
void remember_folder(ipc::AppHandle& app, const std::string& folder) {
  if (auto* database = app.try_state<db::DbState>()) {
    database->writer.try_with(
        [&](db::Connection& writer) { unless_error([&] { db::remember_task_folder(writer, folder); }); });
  }
}

rt::Task<bool> is_repository_with_commit(const std::string& folder) {
  if (!co_await git::git_succeeds(folder, {"rev-parse", "--is-inside-work-tree"})) co_return false;
  co_return co_await git::git_succeeds(folder, {"rev-parse", "--verify", "HEAD"});
}

/// What git says went wrong, without the progress it reports before.
std::string git_reason(std::string_view complaint) {
  std::vector<std::string_view> reasons;
  for (const std::string_view line : split_lines(complaint)) {
    if (line.starts_with("fatal: ") || line.starts_with("error: ")) reasons.push_back(line);
  }
  return reasons.empty() ? std::string(trim(complaint)) : join(reasons, "\n");
}

/// A task cancelled while its worktree was being made must leave nothing behind: its branch, holding no work, would
/// only make a retry under the same id fail.
rt::Task<> discard_new_worktree(const TaskWorktree& worktree) {
  co_await git::run_git(worktree.folder, {"worktree", "remove", "--force", worktree.path});
  co_await git::run_git(worktree.folder, {"branch", "-D", "--", worktree.branch});
}

/// Answers false when the task was cancelled meanwhile: it then has neither a worktree nor a branch.
rt::Task<bool> create_worktree(const TaskWorktree& worktree, const std::string& base, const rt::AsyncLock& lock,
                               const rt::Signal& cancel) {
  const auto held = co_await lock.acquire(cancel);
  if (!held) co_return false;
  const rt::Output added =
      co_await git::run_git(worktree.folder, {"worktree", "add", "-b", worktree.branch, worktree.path, "--", base});
  if (cancel.fired()) {
    // Only what this call made: a branch of that name that was there before makes git refuse.
    if (added.success()) co_await discard_new_worktree(worktree);
    co_return false;
  }
  if (!added.ran()) throw Error("Falha ao executar git worktree add: " + *added.run_error);
  if (!added.success()) throw Error("Falha ao criar worktree isolado no git para o agente: " + git_reason(added.err));
  // Still under the lock: the worktree is this instance's before any prune of this one can see it.
  co_await rt::run_blocking([&] { worktrees::note_worktree_owner(worktree.path); });
  git::ensure_velmora_gitignore(worktree.path);
  co_return true;
}

rt::Task<> start_task(ipc::AppHandle& app, agents::PtyState& registry, TaskRequest request, TaskWorktree worktree) {
  const std::string base = has_text(request.squad_branch) ? *request.squad_branch : "HEAD";
  check_reference(worktree.branch, "Nome de branch inválido");
  check_reference(base, "Referência base Git inválida");

  // Before the worktree is made, so that a kill during that reaches the task: it then ends as cancelled.
  agents::TaskRun run = registry.begin_task(worktree.task_id);
  const auto unregister = std::shared_ptr<void>(nullptr, [&](void*) {
    if (!run.id.empty()) registry.end_task(run);
  });
  TaskResources resources{.worktree_lock = registry.worktree_lock(worktree.folder),
                          .worktree_claim = registry.live_worktrees.claim(worktree.path)};
  // Not waited for: the start does not depend on it, and the writer may be busy for long.
  rt::spawn(rt::run_blocking([&app, folder = worktree.folder] { remember_folder(app, folder); }));
  co_await add_exclude_entries(worktree.folder);
  worktree.isolated = co_await is_repository_with_commit(worktree.folder);
  // A task cancelled before its worktree was made never runs, and so needs none.
  if (worktree.isolated)
    worktree.isolated = co_await create_worktree(worktree, base, resources.worktree_lock, run.cancel);

  const std::string id = worktree.task_id;
  const std::string log_id = request.squad_branch ? concat(*request.squad_branch, ":", id) : id;
  rt::Channel log = rt::make_channel(kLogChannelCapacity, kLogChannelBytes);
  resources.log_stored = rt::spawn(write_task_logs(app, id, log_id, std::move(log.receiver)));

  RunningTask task{.request = std::move(request),
                   .worktree = std::move(worktree),
                   .registry = registry,
                   .run = std::exchange(run, {}),
                   .output = TaskOutput(app.host(), id, std::move(log.sender))};
  rt::spawn(run_task(app, std::move(task), std::move(resources)));
}

}  // namespace

rt::Task<std::string> spawn_task(ipc::AppHandle& app, agents::PtyState& registry, std::string folder,
                                 std::string prompt, std::string effort, std::string model,
                                 std::optional<std::string> squad_branch, std::optional<std::string> test_command,
                                 std::optional<std::string> provider, std::optional<std::string> task_id) {
  TaskRequest request{.prompt = std::move(prompt),
                      .provider = provider.value_or("claude"),
                      .model = agents::filter_option_text(model),
                      .effort = agents::filter_option_text(effort),
                      .squad_branch = std::move(squad_branch),
                      .test_command = std::move(test_command)};
  check_provider(request.provider);
  const std::string resolved = guards::validate_agent_folder(folder);
  guards::require_existing_folder(resolved, folder);
  const std::string project = to_valid_utf8(resolved);
  std::string id = id_or_new_uuid(task_id);
  co_await start_task(app, registry, std::move(request), name_worktree(project, id));
  co_return id;
}

}  // namespace velmora::tasks
