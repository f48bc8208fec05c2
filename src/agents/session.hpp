#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "agents/registry.hpp"
#include "ipc/app_handle.hpp"
#include "runtime/child.hpp"
#include "runtime/pty.hpp"
#include "runtime/task.hpp"

namespace velmora::agents {

inline constexpr const char* kAgentNotFound = "Agent not found";

/// An interactive agent in a pseudo-terminal. The registry, the session's reader and any write in progress share it.
struct AgentSession {
  AgentSession(std::string folder, const rt::Command& command);

  /// Kills the agent with everything it started and waits for its end; the reader then announces it.
  void stop() const;

  const std::string folder;
  const rt::Pty master;
  const rt::Child child;
  /// Keeps two writes from interleaving.
  std::mutex writer;
};

/// Starts `claude` in a terminal of its own and answers the session's id. Its output follows as `pty-output` events,
/// then exactly one `pty-exit`.
std::string spawn_agent_session(ipc::AppHandle& app, PtyState& registry, const std::string& folder,
                                const std::optional<std::string>& id, const std::optional<std::string>& effort,
                                std::optional<bool> is_pilot);

/// Input that holds a Ctrl-C also interrupts the agent with a signal, and never waits for an earlier write.
rt::Task<> write_to_agent(PtyState& registry, std::string id, std::string input);

/// A size of 0 stands for the initial one.
void resize_agent(PtyState& registry, const std::string& id, std::uint16_t rows, std::uint16_t cols);

}  // namespace velmora::agents
