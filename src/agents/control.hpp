#pragma once

#include <string>

#include "agents/registry.hpp"
#include "ipc/app_handle.hpp"

/// Stopping, pausing and resuming what runs.
namespace velmora::agents {

void kill_agent(PtyState& registry, const std::string& id);

/// Cancels a task wherever it is: waiting for a slot, running, being tested or merging.
void kill_task(PtyState& registry, const std::string& id);

/// The id names a session or, failing that, a task whose process is running.
void pause_pane(PtyState& registry, const std::string& id);
void resume_pane(PtyState& registry, const std::string& id);

/// Ends every task, chat and session. Never fails.
void kill_all_sessions(PtyState& registry);

/// Ends every chat call and session, and leaves the tasks alone. Never fails.
void end_interactive_sessions(PtyState& registry);

/// Ends the sessions and the saved agents' tasks in or below a folder, then prunes its worktrees in the background.
void kill_folder_processes(ipc::AppHandle& app, PtyState& registry, const std::string& folder);

}  // namespace velmora::agents
