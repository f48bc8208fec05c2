#pragma once

#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"

/// The squad tasks that the user interface has started, remembered across restarts.
namespace velmora::agents {

struct SavedAgent {
  std::string id;
  std::string role;
  std::string folder;
  std::string status;
};
BOOST_DESCRIBE_STRUCT(SavedAgent, (), (id, role, folder, status))

void save_agent(db::DbState& database, const std::string& id, const std::string& role, const std::string& folder);

/// These also delete the agents' logs; clearing them all keeps the logs of recorded squad runs.
void remove_agent(db::DbState& database, const std::string& id);
void clear_all_agents(db::DbState& database);

std::vector<SavedAgent> get_saved_agents(db::DbState& database);

/// Nothing when there is no such agent or its role cannot be read.
std::optional<std::string> lookup_agent_role(db::DbState& database, const std::string& id);

void set_agent_status(db::DbState& database, const std::string& id, std::string_view status);

/// Start-up: agents that an earlier process left working are not working any more. Never fails.
void mark_working_agents_interrupted(db::Connection& writer);

}  // namespace velmora::agents
