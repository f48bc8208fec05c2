/*
 * Binds each command name that callers use to its handler. The strings after a handler name its
 * arguments in the order of its parameters; state such as the registry or the database is a
 * parameter too, but gets no name here.
 */
#include "agents/commands.hpp"

#include "agents/chat.hpp"
#include "agents/control.hpp"
#include "agents/saved_agents.hpp"
#include "agents/session.hpp"
#include "agents/settings.hpp"
#include "ipc/command_table.hpp"

namespace velmora::agents {

void register_commands(ipc::CommandTable& table) {
  table.add("get_effort", current_effort);
  table.add("set_effort", set_effort, "effort");
  table.add("get_permission_mode", current_permission_mode);
  table.add("set_permission_mode", set_permission_mode, "mode");
  table.add("get_agent_modes", read_agent_mode_flags);
  table.add("set_agent_modes", set_agent_modes, "caveman", "ponytail", "autoGraphify");

  table.add("spawn_agent", spawn_agent_session, "folder", "id", "effort", "isPiloto");
  table.add("write_to_agent", write_to_agent, "id", "input");
  table.add("resize_agent", resize_agent, "id", "rows", "cols");

  table.add("kill_agent", kill_agent, "id");
  table.add("kill_task", kill_task, "id");
  table.add("pause_pane", pause_pane, "id");
  table.add("resume_pane", resume_pane, "id");
  // Reaches further than its name: the handler also cancels every task and ends the running chats.
  table.add("kill_all_agents", kill_all_sessions);
  table.add("kill_folder_processes", kill_folder_processes, "folder");

  // All three are strings, so the compiler would not notice names listed in a different order from
  // the handler's parameters.
  table.add("save_agent", save_agent, "id", "role", "folder");
  table.add("remove_agent", remove_agent, "id");
  table.add("clear_all_agents", clear_all_agents);
  table.add("get_saved_agents", get_saved_agents);

  table.add("chat_redazir", chat_redazir, "folder", "prompt", "model", "effort");
  table.add("save_chat_message", save_chat_message, "role", "content");
  table.add("get_chat_messages", get_chat_messages);
}

}  // namespace velmora::agents
