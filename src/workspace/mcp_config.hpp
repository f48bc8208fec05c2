#pragma once

#include <string>

#include "runtime/task.hpp"

/// A project's `.mcp.json`, which configures the MCP servers that the agent CLI starts there, and which the user edits
/// as one text. The home directory's own is never read nor written, nor its `.claude.json`, the CLI's own file with the
/// user's account.
namespace velmora::workspace {

/// A project that has only the `.claude.json` of earlier versions, with servers, gets that file's text.
rt::Task<std::string> read_mcp_config(std::string folder);

/// Checks every server's command line, then replaces the file with `config`, byte for byte.
rt::Task<> write_mcp_config(std::string folder, std::string config);

}  // namespace velmora::workspace
