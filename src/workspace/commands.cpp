#include "workspace/commands.hpp"

#include "ipc/command_table.hpp"
#include "workspace/desktop.hpp"
#include "workspace/dispatch_file.hpp"
#include "workspace/file_access.hpp"
#include "workspace/graphify.hpp"
#include "workspace/grep.hpp"
#include "workspace/indexer.hpp"
#include "workspace/mcp_config.hpp"
#include "workspace/search.hpp"

namespace velmora::workspace {

void register_commands(ipc::CommandTable& table) {
  table.add("read_dir", read_dir, "path", "root", "depth");
  table.add("read_file", read_file, "path", "root");
  table.add("write_file", write_file, "path", "contents", "root");
  table.add("read_dispatch_file", read_dispatch_file, "folder");

  table.add("index_workspace", index_workspace, "folder");
  table.add("search_workspace", search_workspace, "query", "folder");
  table.add("search_workspace_grep", search_workspace_grep, "folder", "query", "caseSensitive");

  table.add("run_graphify", run_graphify, "folder");
  table.add("get_graphify_graph", load_graphify_graph, "folder");
  table.add("get_graphify_html", get_graphify_html, "folder");

  table.add("read_mcp_config", read_mcp_config, "folder");
  table.add("write_mcp_config", write_mcp_config, "folder", "config");

  table.add("open_external", open_external, "url");
  table.add("send_native_notification", send_native_notification, "title", "message");
}

}  // namespace velmora::workspace
