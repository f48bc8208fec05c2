#pragma once

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "ipc/app_handle.hpp"

/// The process-wide settings that shape how agents are started. A running agent keeps what it was started with.
namespace velmora::agents {

struct AgentModes {
  bool caveman = false;
  bool ponytail = false;
  /// Only stored and reported; the user interface acts on it.
  bool auto_graphify = false;
};
BOOST_DESCRIBE_STRUCT(AgentModes, (), (caveman, ponytail, auto_graphify))

bool is_effort_level(std::string_view text);

std::string current_effort();
std::string current_permission_mode();
AgentModes read_agent_mode_flags();

/// These answer the value in its normal form, or throw Error and change nothing.
std::string apply_effort_level(std::string_view effort);
std::string apply_permission_mode(std::string_view mode);

void apply_agent_mode_flags(AgentModes modes);

/// The prompt followed by the style directives that are switched on.
std::string apply_mode_directive(std::string_view prompt);

/// Start-up: stored values take precedence over the environment; one that is refused is passed over.
void apply_stored_settings(db::Connection& connection);

/// The commands apply first and store second; a failed store is silent.
std::string set_effort(ipc::AppHandle& app, const std::string& effort);
std::string set_permission_mode(ipc::AppHandle& app, const std::string& mode);
AgentModes set_agent_modes(ipc::AppHandle& app, bool caveman, bool ponytail, std::optional<bool> auto_graphify);

}  // namespace velmora::agents
