#pragma once

#include <string>

#include "runtime/task.hpp"

/// A project's `.claude.json`, which configures its MCP servers and which the user edits as one text. The file of that
/// name in the home directory is the agent CLI's own, with the user's credentials: it is neither read nor written.
namespace velmora::workspace {

rt::Task<std::string> read_mcp_config(std::string folder);

/// Checks every server's command line, then replaces the file with `config`, byte for byte.
rt::Task<> write_mcp_config(std::string folder, std::string config);

}  // namespace velmora::workspace
