#include "agents/control.hpp"

#include <signal.h>

#include <utility>
#include <vector>

#include "agents/session.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "db/database.hpp"
#include "guards/path_guard.hpp"
#include "runtime/process_tree.hpp"
#include "worktrees/prune.hpp"

// Task and chat processes are signalled under their map's mutex: their owner takes the entry out before it reaps the
// process, so an id that is still in the map cannot have been given to another process.
namespace velmora::agents {
namespace {

using Sessions = std::vector<std::shared_ptr<AgentSession>>;

bool belongs_to(const std::string& folder, const std::string& target) {
  return is_within(canonical_or_same(folder), target);
}

template <class Select>
Sessions take_sessions(PtyState& registry, Select select) {
  return registry.sessions.with([&](auto& sessions) {
    Sessions taken;
    std::erase_if(sessions, [&](const auto& entry) {
      if (!select(entry.first, *entry.second)) return false;
      taken.push_back(entry.second);
      return true;
    });
    return taken;
  });
}

void stop_sessions(const Sessions& sessions) {
  for (const auto& session : sessions) session->stop();
}

/// Answers whether there was such a task, or nothing when the map is poisoned. The signal fires before the kill, so
/// the runner never mistakes the killed process for a crash.
std::optional<bool> cancel_task(PtyState& registry, const std::string& id) {
  const auto found = registry.task_cancels.try_with([&](auto& cancels) { return cancels.erase(id) > 0; });
  registry.task_pids.try_with([&](auto& pids) {
    if (const auto entry = pids.extract(id)) rt::kill_process_tree(entry.mapped().value);
  });
  return found;
}

/// Tasks know no folder; they are found through the agents that the user interface saved for them.
std::vector<std::string> saved_agents_in_folder(db::Connection& reader, const std::string& target) {
  std::vector<std::string> ids;
  for (db::Statement row = reader.prepare("SELECT id, folder FROM active_agents"); row.step();) {
    const auto id = row.try_text(0);
    const auto folder = row.try_text(1);
    if (id && folder && belongs_to(*folder, target)) ids.push_back(*id);
  }
  return ids;
}

void signal_group_or_process(pid_t pid, int signal) {
  // 0 would signal the application's own group, and 1, negated, every process.
  if (pid >= 2 && ::kill(-pid, signal) != 0) ::kill(pid, signal);
}

void signal_pane(PtyState& registry, const std::string& id, int signal) {
  const auto signal_entry = [&](auto& map, auto pid_of) {
    const auto found = map.try_with([&](const auto& entries) {
      const auto entry = entries.find(id);
      if (entry != entries.end()) signal_group_or_process(pid_of(entry->second), signal);
      return entry != entries.end();
    });
    return found.value_or(false);
  };
  if (!signal_entry(registry.sessions, [](const auto& session) { return session->child.pid(); }) &&
      !signal_entry(registry.task_pids, [](const auto& task) { return task.value; })) {
    throw Error("Pane ou tarefa '" + id + "' não encontrada ou inativa");
  }
}

}  // namespace

void kill_agent(PtyState& registry, const std::string& id) {
  const Sessions taken =
      take_sessions(registry, [&](const std::string& key, const AgentSession&) { return key == id; });
  if (taken.empty()) throw Error(kAgentNotFound);
  stop_sessions(taken);
}

void kill_task(PtyState& registry, const std::string& id) {
  const auto found = cancel_task(registry, id);
  if (!found) throw Error(kPoisonedLock);
  if (!*found) throw Error("Task not found");
}

void pause_pane(PtyState& registry, const std::string& id) { signal_pane(registry, id, SIGSTOP); }

void resume_pane(PtyState& registry, const std::string& id) { signal_pane(registry, id, SIGCONT); }

void kill_all_sessions(PtyState& registry) {
  registry.task_cancels.try_with([](auto& cancels) { cancels.clear(); });
  registry.task_pids.try_with([](auto& pids) {
    for (const auto& [id, entry] : std::exchange(pids, {})) rt::kill_process_tree(entry.value);
  });
  end_interactive_sessions(registry);
}

void end_interactive_sessions(PtyState& registry) {
  registry.chat_pids.try_with([](auto& pids) {
    for (const pid_t pid : std::exchange(pids, {})) rt::kill_process_tree(pid);
  });
  unless_error([&] { stop_sessions(take_sessions(registry, [](const auto&...) { return true; })); });
}

void kill_folder_processes(ipc::AppHandle& app, PtyState& registry, const std::string& folder) {
  const std::string target = canonical_or_same(guards::validate_path(folder));
  if (!parent_path(target)) throw Error("Caminho raiz não permitido para encerrar processos");

  stop_sessions(take_sessions(
      registry, [&](const std::string&, const AgentSession& session) { return belongs_to(session.folder, target); }));
  if (auto* database = app.try_state<db::DbState>()) {
    database->reader.try_with([&](db::Connection& reader) {
      for (const std::string& id : saved_agents_in_folder(reader, target)) cancel_task(registry, id);
    });
  }
  worktrees::background_worktree_prune(registry.live_worktrees, folder);
}

}  // namespace velmora::agents
