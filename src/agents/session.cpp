/*
 * Runs interactive claude processes, each in a pseudo-terminal, and connects them to the user
 * interface. Starting one checks the folder, builds the command from the current settings, enters
 * the session in the registry and gives it a reader thread. That thread forwards the output until
 * the terminal closes, waits for the process, takes the session out of the registry and announces
 * the exit. Writing and resizing look the session up by id, so they are refused once the reader
 * has removed it.
 */
#include "agents/session.hpp"

#include <signal.h>
#include <unistd.h>

#include "agents/cli_options.hpp"
#include "agents/pilot_directive.hpp"
#include "agents/settings.hpp"
#include "base/environment.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/uuid.hpp"
#include "git/project_folder.hpp"
#include "guards/path_guard.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tool_environment.hpp"

namespace velmora::agents {
namespace {

constexpr rt::TerminalSize kInitialSize{.rows = 24, .cols = 80};
constexpr std::size_t kReadSize = 4096;
constexpr std::size_t kRefusalSearchBytes = 4096;
constexpr char kCtrlC = '\x03';

std::string login_shell() {
  const auto account = current_user_account();
  return account && ::access(account->shell.c_str(), X_OK) == 0 ? account->shell : "/bin/sh";
}

rt::Command session_command(const std::string& folder, const std::optional<std::string>& effort, bool is_pilot) {
  std::vector<std::string> args{"--permission-mode", cli_permission_mode(current_permission_mode())};
  // A blank effort falls back to the current one, but an unknown one does not: " lo w " is
  // filtered to "low", while "ultra" leaves the option out altogether.
  const std::string level = filter_option_text(has_text(effort) ? *effort : current_effort());
  if (is_effort_level(level)) args.insert(args.end(), {"--effort", level});
  if (is_pilot) args.insert(args.end(), {"--append-system-prompt", std::string(kPilotDirective)});

  rt::Command command = rt::tool_command("claude", std::move(args), folder);
  set_terminal_environment(command);
  command.set_env(kUnknownModelWindowVariable, "1");
  command.remove_env("CLAUDE_CODE_CHILD_SESSION");
  if (!env_bytes("SHELL")) command.set_env("SHELL", login_shell());
  return command;
}

/// Leaves alone a newer session that has taken over the id.
void unregister(PtyState& registry, const std::string& id, const std::shared_ptr<AgentSession>& session) {
  registry.sessions.try_with([&](auto& sessions) {
    const auto entry = sessions.find(id);
    if (entry != sessions.end() && entry->second == session) sessions.erase(entry);
  });
}

void pty_reader_loop(ipc::Host& host, PtyState& registry, const std::string& id,
                     const std::shared_ptr<AgentSession>& session) {
  char buffer[kReadSize];
  // The CLI refuses its start right away; only the beginning of the output is looked at for that.
  std::string beginning;
  while (const std::size_t count = session->master.read(buffer)) {
    // The size is checked before appending, so the text can reach 4095 + 4096 = 8191 bytes.
    if (beginning.size() < kRefusalSearchBytes) beginning.append(buffer, count);
    host.emit_output("pty-output", id, {buffer, count});
  }
  // Waited for while still registered: an agent that only closed its terminal must stay within reach of the kills.
  unless_error([&] { session->child.wait_blocking(); });
  unregister(registry, id, session);
  // The advice goes out before pty-exit, which must stay the session's last event.
  if (contains(beginning, kRootBypassRefusal)) {
    host.emit_output("pty-output", id, concat("\r\n\x1b[1;31m[VELMORA] ", kRootBypassAdvice, "\x1b[0m\r\n"));
  }
  host.emit("pty-exit", json::string(id));
}

std::shared_ptr<AgentSession> find_session(PtyState& registry, const std::string& id) {
  return registry.sessions.with([&](const auto& sessions) {
    const auto entry = sessions.find(id);
    if (entry == sessions.end()) throw Error(kAgentNotFound);
    return entry->second;
  });
}

// Plain input waits its turn for the lock. Input with a Ctrl-C only tries it: while an earlier
// write is stuck, the whole input is dropped and the signals alone reach the agent.
void write_agent_input(AgentSession& session, std::string_view input) {
  if (!contains(input, kCtrlC)) {
    const std::lock_guard lock(session.writer);
    session.master.write(input);
    return;
  }
  if (const std::unique_lock lock(session.writer, std::try_to_lock); lock) {
    unless_error([&] { session.master.write(input); });
  }
  ::kill(-session.child.pid(), SIGINT);
  ::kill(session.child.pid(), SIGINT);
}

}  // namespace

// Members are initialised in declaration order, so the terminal exists before the child is started
// on it.
AgentSession::AgentSession(std::string folder, const rt::Command& command)
    : folder(std::move(folder)), master(kInitialSize), child(master.start(command)) {}

void AgentSession::stop() const {
  child.kill_tree();
  unless_error([&] { child.wait_blocking(); });
}

std::string spawn_agent_session(ipc::AppHandle& app, PtyState& registry, const std::string& folder,
                                const std::optional<std::string>& id, const std::optional<std::string>& effort,
                                std::optional<bool> is_pilot) {
  const std::string directory = guards::validate_agent_folder(folder);
  const bool pilot = is_pilot.value_or(false);
  if (pilot) git::ensure_velmora_gitignore(directory);
  const auto session = std::make_shared<AgentSession>(directory, session_command(directory, effort, pilot));

  std::string session_id = id_or_new_uuid(id);
  // Registered before the reader starts; otherwise the reader of a short-lived agent could look
  // for the entry first, and it would then stay in the registry for good.
  registry.sessions.with([&](auto& sessions) { sessions[session_id] = session; });
  try {
    rt::spawn_thread(
        [&app, &registry, session_id, session] { pty_reader_loop(app.host(), registry, session_id, session); });
  } catch (const Error&) {
    // Without a reader nothing else would take the entry out or wait for the child.
    unregister(registry, session_id, session);
    session->stop();
    throw;
  }
  return session_id;
}

rt::Task<> write_to_agent(PtyState& registry, std::string id, std::string input) {
  const auto session = find_session(registry, id);
  // The lambda's references point into this coroutine's frame, which owns the input and keeps the
  // session alive while the write blocks.
  co_await rt::run_blocking([&] { write_agent_input(*session, input); });
}

void resize_agent(PtyState& registry, const std::string& id, std::uint16_t rows, std::uint16_t cols) {
  // Each dimension falls back on its own: 0 rows and 132 columns give 24 by 132.
  find_session(registry, id)
      ->master.resize({rows == 0 ? kInitialSize.rows : rows, cols == 0 ? kInitialSize.cols : cols});
}

}  // namespace velmora::agents
