#include "worktrees/merge.hpp"

#include <vector>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "git/run_git.hpp"
#include "runtime/survivors.hpp"
#include "worktrees/back_out.hpp"
#include "worktrees/checkout.hpp"
#include "worktrees/commit_work.hpp"
#include "worktrees/conflict_resolution.hpp"
#include "worktrees/merge_journal.hpp"
#include "worktrees/quarantine.hpp"

namespace velmora::worktrees {
namespace {

bool is_acceptable_target(std::string_view target) {
  return !target.starts_with('-') && !contains(target, ' ') && !contains(target, '\0');
}

/// The names that git's complaint lists under `heading`, one a line after a tab (or, when it has checked the index,
/// two blanks).
std::vector<std::string> files_listed_under(std::string_view complaint, std::string_view heading) {
  std::vector<std::string> files;
  bool listing = false;
  for (const std::string_view line : split(complaint, '\n')) {
    const std::size_t indent = line.starts_with('\t') ? 1 : line.starts_with("  ") ? 2 : 0;
    if (indent == 0) {
      listing = contains(line, heading);
    } else if (listing) {
      files.emplace_back(line.substr(indent));
    }
  }
  return files;
}

/// The untracked files in the way. Git lists the user's changes to tracked files the same way, under another heading,
/// and those must stay where they are.
std::vector<std::string> untracked_files_in_the_way(std::string_view complaint) {
  return files_listed_under(complaint, "untracked working tree files would be overwritten by merge:");
}

/// The files whose changes, staged or not, the user has not committed, when git refuses to merge over them. A staged
/// change in any file makes it refuse so.
std::vector<std::string> users_changes_in_the_way(std::string_view complaint) {
  return files_listed_under(complaint, "Your local changes to the following files would be overwritten by merge:");
}

/// Merges a task's branch into the target in the user's own checkout. Runs under the folder's worktree lock.
class BranchMerge {
 public:
  BranchMerge(ipc::Host& host, const MergeRequest& request, Checkout checkout, std::string target)
      : host_(host), request_(request), checkout_(std::move(checkout)), target_(std::move(target)) {}

  rt::Task<bool> run() const {
    const std::string branch_before = co_await git::current_branch(request_.worktree.folder);
    if (!co_await check_out_target()) co_return false;
    const MergeJournal journal{.task_id = request_.worktree.task_id,
                               .branch = request_.worktree.branch,
                               .target = target_,
                               .head_before = std::string(trim((co_await checkout_.git({"rev-parse", "HEAD"})).out)),
                               .branch_before = branch_before,
                               .owner = rt::own_instance()};
    bool merged = false;
    if (!request_.cancel.fired() && co_await note_down(journal)) {
      merged = co_await merge();
      co_await MergeJournal::forget(checkout_);
    }
    if (!merged) co_await return_to(journal.branch_before);
    co_return merged;
  }

 private:
  rt::Task<bool> merge() const {
    Quarantine quarantine(request_.worktree.folder, request_.worktree.short_id);
    const rt::Output merge = co_await merge_past_untracked_files(quarantine);
    bool merged = merge.success();
    if (request_.cancel.fired()) {
      // A kill stops the merge's hooks, which makes git give up, unless the merge commit had been made by then.
      if (merged) {
        co_await report_cancel_after_commit();
      } else {
        co_await abort_merge(quarantine, co_await snapshot_conflicts(checkout_));
        co_await report_cancel_during_merge();
      }
    } else if (!merged) {
      merged = co_await resolve_or_back_out(merge, quarantine);
    }
    if (quarantine.size() > 0) co_await close_quarantine(quarantine, merged);
    co_return merged;
  }

  /// So that a start after a kill during the merge knows that the checkout holds one of ours.
  rt::Task<bool> note_down(const MergeJournal& journal) const {
    std::string failure;
    try {
      co_await journal.write(checkout_);
      co_return true;
    } catch (const Error& error) {
      failure = error.text();
    }
    co_await request_.write_line("\n[GIT MERGE ERROR] Failed to execute git merge: " + failure + "\n");
    co_return false;
  }

  /// A merge that did not happen leaves the user where the user was.
  rt::Task<> return_to(const std::string& branch) const {
    if (!branch.empty() && branch != target_) {
      co_await git::run_git(request_.worktree.folder, {"switch", "--no-guess", branch});
    }
  }

  /// `git checkout` would also take a tag or a remote branch (detaching HEAD, so that the merge is lost) or a path
  /// (discarding the changes under it), and would forget a merge that the user has under way. `git switch` refuses.
  rt::Task<bool> check_out_target() const {
    const rt::Output switched = co_await git::run_git(request_.worktree.folder, {"switch", "--no-guess", target_});
    if (switched.success()) co_return true;
    co_await request_.write_line(concat("[GIT CHECKOUT ERROR] Failed to ", switched.ran() ? "" : "run ", "checkout ",
                                        target_, ": ", switched.run_error.value_or(switched.err)));
    co_return false;
  }

  rt::Task<rt::Output> merge_past_untracked_files(Quarantine& quarantine) const {
    // Every task commits a .gitignore, so an untracked one is certain to be in the way.
    if (is_regular_file(checkout_.path_of(".gitignore"))) co_await quarantine.take_untracked(checkout_, {".gitignore"});

    const std::vector<std::string> merge = {
        "merge", "--no-ff", "-m", "merge agent: " + request_.role + " into " + target_, request_.worktree.branch};
    const rt::Output first_try = co_await checkout_.git_stopping_helpers(merge, request_.cancel);
    std::vector<std::string> in_the_way = untracked_files_in_the_way(first_try.err);
    if (first_try.success() || in_the_way.empty()) co_return first_try;
    co_await quarantine.take_untracked(checkout_, std::move(in_the_way));
    co_return co_await checkout_.git_stopping_helpers(merge, request_.cancel);
  }

  rt::Task<bool> resolve_or_back_out(const rt::Output& merge, const Quarantine& quarantine) const {
    if (!merge.ran()) {
      co_await abort_merge(quarantine, ConflictSnapshot());
      co_await request_.write_line("\n[GIT MERGE ERROR] Failed to execute git merge: " + *merge.run_error + "\n");
      co_return false;
    }
    // Not a conflict: git has not started, and the user must only commit or stash.
    const std::vector<std::string> users_changes = users_changes_in_the_way(merge.err);
    if (!users_changes.empty() && !co_await merge_in_progress(checkout_)) {
      co_await request_.write_line(concat(
          "\n[GIT MERGE ERROR] Merge de ", request_.worktree.branch, " em ", target_,
          " recusado: há alterações locais não commitadas em ", join(users_changes, ", "),
          ". Faça commit ou stash delas; o trabalho da tarefa continua no branch '", request_.worktree.branch, "'.\n"));
      co_return false;
    }
    const ConflictSnapshot as_git_left_them = co_await snapshot_conflicts(checkout_);
    const Resolution resolution = co_await resolve_merge_conflicts(request_, checkout_, target_);
    if (resolution.resolved) {
      // The resolution's commit is the merge commit.
      if (request_.cancel.fired()) co_await report_cancel_after_commit();
      co_return true;
    }
    co_await abort_merge(quarantine, as_git_left_them);
    if (request_.cancel.fired()) {
      co_await report_cancel_during_merge();
    } else {
      co_await report_conflict(resolution.conflicting_files, merge);
    }
    co_return false;
  }

  rt::Task<> report_cancel_during_merge() const {
    co_await request_.write_line(concat("\n[TASK CANCELLED] Tarefa ", request_.worktree.task_id,
                                        " cancelada durante o merge. Merge desfeito; o trabalho continua no branch '",
                                        request_.worktree.branch, "'.\n"));
  }

  rt::Task<> report_cancel_after_commit() const {
    co_await request_.write_line(concat("\n[TASK CANCELLED] Tarefa ", request_.worktree.task_id,
                                        ": o pedido de cancelamento chegou depois do commit do merge em ", target_,
                                        "; a tarefa termina com o merge feito.\n"));
  }

  rt::Task<> abort_merge(const Quarantine& quarantine, const std::optional<ConflictSnapshot>& as_git_left_them) const {
    for (std::string& line : co_await back_out_of_merge(checkout_, request_.worktree.branch, target_,
                                                        quarantine.directory(), as_git_left_them)) {
      co_await request_.write_line(std::move(line));
    }
  }

  rt::Task<> report_conflict(const std::vector<std::string>& files, const rt::Output& merge) const {
    const std::string& branch = request_.worktree.branch;
    const std::string file_list = files.empty() ? "Nenhum arquivo individual listado" : join(files, ", ");
    co_await request_.write_line(concat("\n[GIT MERGE CONFLICT] Merge de ", branch, " em ", target_,
                                        " falhou.\nArquivos conflitantes detectados:\n", file_list, "\n", merge.out,
                                        merge.err, "\n"));
    host_.emit("merge-conflict", boost::json::string(branch + ":" + file_list));
  }

  /// Still under the lock, or the next merge could take the place of a file on its way back.
  rt::Task<> close_quarantine(const Quarantine& quarantine, bool merged) const {
    if (merged) {
      co_await request_.write_line(
          "\n[VELMORA:BACKUP] " + std::to_string(quarantine.size()) +
          " arquivo(s) não rastreado(s) preservado(s) em quarentena de segurança (.velmora-backup)\n");
    } else {
      quarantine.restore();
      co_await request_.write_line("\n[VELMORA:BACKUP] Arquivos não rastreados restaurados após falha no merge.\n");
    }
  }

  ipc::Host& host_;
  const MergeRequest& request_;
  Checkout checkout_;
  std::string target_;
};

rt::Task<rt::Output> commit_on_task_branch(const TaskWorktree& worktree, std::string message) {
  // Work on a branch of the agent's own making would be reported as merged without being so.
  if (is_linked_worktree(worktree.path)) {
    const std::string branch = co_await git::current_branch(worktree.path);
    if (!branch.empty() && branch != worktree.branch) {
      co_return rt::Output{.err = "the agent left '" + worktree.branch + "' for the branch '" + branch + "'"};
    }
  }
  co_return co_await commit_work(worktree.path, std::move(message));
}

rt::Task<bool> commit_agent_work(const MergeRequest& request) {
  const rt::Output commit = co_await commit_on_task_branch(
      request.worktree, "agent: " + request.role + " (" + request.worktree.short_id + ")");
  if (!commit.ran()) {
    co_await request.write_line("\n[GIT COMMIT ERROR] Failed to run git commit: " + *commit.run_error + "\n");
  } else if (!commit.success()) {
    co_await request.write_line("\n[GIT COMMIT ERROR] Failed to commit agent work in worktree:\n" + commit.err + "\n");
  }
  co_return commit.success();
}

rt::Task<std::optional<std::string>> choose_target(const MergeRequest& request) {
  const TaskWorktree& worktree = request.worktree;
  std::string target = request.squad_branch.value_or("");
  if (is_blank(target)) target = co_await git::current_branch(worktree.folder);
  if (target.empty()) {
    co_await request.write_line("\n[GIT MERGE ERROR] No target branch found in " + worktree.folder +
                                ". Preserving branch '" + worktree.branch + "' to prevent data loss.\n");
    co_return std::nullopt;
  }
  if (!is_acceptable_target(target)) {
    co_await request.write_line("[GIT CHECKOUT ERROR] Invalid branch name: " + target + "\n");
    co_return std::nullopt;
  }
  co_return target;
}

rt::Task<bool> commit_and_merge(ipc::Host& host, const MergeRequest& request) {
  if (!co_await commit_agent_work(request)) co_return false;
  if (request.cancel.fired()) co_return false;

  const rt::Semaphore::Permit lock = co_await request.worktree_lock.acquire(request.cancel);
  if (request.cancel.fired()) {
    co_await request.write_line("\n[TASK CANCELLED] Tarefa " + request.worktree.task_id +
                                " cancelada durante espera de lock para merge. Merge abortado.\n");
    co_return false;
  }
  const std::optional<std::string> target = co_await choose_target(request);
  if (!target) co_return false;
  const BranchMerge merge(host, request, co_await Checkout::containing(request.worktree.folder), *target);
  co_return co_await merge.run();
}

rt::Task<rt::Output> remove_worktree(const TaskWorktree& worktree) {
  return git::run_git(worktree.folder, {"worktree", "remove", "--force", worktree.path});
}

rt::Task<> discard_merged_branch(const TaskWorktree& worktree) {
  co_await remove_worktree(worktree);
  co_await git::run_git(worktree.folder, {"branch", "-D", "--", worktree.branch});
}

rt::Task<> keep_unmerged_branch(const MergeRequest& request) {
  const TaskWorktree& worktree = request.worktree;
  if (co_await preserve_work(worktree.path, worktree.task_id)) {
    co_await remove_worktree(worktree);
  } else {
    co_await request.write_line("\n[VELMORA] Falha ao preservar WIP; worktree mantida em '" + worktree.path +
                                "' para evitar perda de dados.\n");
  }
  co_await request.write_line("\n[VELMORA] Preserved branch '" + worktree.branch +
                              "' for conflict inspection and recovery.\n");
}

}  // namespace

rt::Task<bool> merge_agent_worktree(ipc::Host& host, MergeRequest request) {
  if (request.cancel.fired()) {
    co_await request.write_line("\n[TASK CANCELLED] Tarefa " + request.worktree.task_id +
                                " foi cancelada antes do merge. Operação de merge abortada.\n");
    request.merge_wanted = false;
  }
  if (!request.worktree.isolated) co_return request.merge_wanted;

  bool merged = false;
  if (request.merge_wanted) merged = co_await commit_and_merge(host, request);
  if (merged) {
    co_await discard_merged_branch(request.worktree);
  } else {
    co_await keep_unmerged_branch(request);
  }
  co_return merged;
}

}  // namespace velmora::worktrees
