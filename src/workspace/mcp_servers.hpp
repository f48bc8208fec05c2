#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::workspace {

/// Checks the command line of one MCP server, which the agent CLI will start without asking. Throws Error, naming the
/// server, for shell metacharacters, a command shell, a privilege tool and an interpreter given inline code.
void validate_mcp_servers(std::string_view name, std::string_view command, const std::vector<std::string>& args);

}  // namespace velmora::workspace
