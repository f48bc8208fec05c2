#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::devserver {

struct WorkspaceServerInfo {
  /// "static", "vite", "next", "node" or "unknown".
  std::string project_type = "unknown";
  bool has_index_html = false;
  bool has_package_json = false;
  /// In ascending byte order.
  std::vector<std::string> package_scripts;
  std::optional<std::uint16_t> active_port;
  bool is_server_running = false;
  /// The subfolder that holds "index.html"; empty for the folder itself.
  std::optional<std::string> static_root;
};
BOOST_DESCRIBE_STRUCT(WorkspaceServerInfo, (),
                      (project_type, has_index_html, has_package_json, package_scripts, active_port, is_server_running,
                       static_root))

/// What kind of project the folder holds; says nothing of a running server. Never fails.
WorkspaceServerInfo detect_project(const std::string& folder);

/// Whether it is a Vite or Next project with a "dev" script.
bool has_dev_server(const WorkspaceServerInfo& project);

}  // namespace velmora::devserver
