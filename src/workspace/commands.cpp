#include "workspace/commands.hpp"

#include "ipc/command_table.hpp"
#include "workspace/desktop.hpp"
#include "workspace/graphify.hpp"
#include "workspace/mcp_config.hpp"

namespace velmora::workspace {

void register_commands(ipc::CommandTable& table) {
  table.add("run_graphify", run_graphify, "folder");
  table.add("get_graphify_graph", load_graphify_graph, "folder");
  table.add("get_graphify_html", get_graphify_html, "folder");

  table.add("read_mcp_config", read_mcp_config, "folder");
  table.add("write_mcp_config", write_mcp_config, "folder", "config");

  table.add("open_external", open_external, "url");
  table.add("send_native_notification", send_native_notification, "title", "message");
}

}  // namespace velmora::workspace
