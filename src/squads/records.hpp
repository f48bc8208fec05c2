#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"

/// The history of squad runs. The user interface's pipeline drives a run and owns its status; texts are stored as they
/// come. Costs are in US dollars.
namespace velmora::squads {

struct SquadRun {
  std::string id;
  std::string briefing;
  std::string squad_name;
  std::string branch_name;
  std::string folder;
  double total_cost = 0;
  std::int64_t total_tokens = 0;
  std::string status;
  std::string created_at;
};
BOOST_DESCRIBE_STRUCT(SquadRun, (),
                      (id, briefing, squad_name, branch_name, folder, total_cost, total_tokens, status, created_at))

/// One member of a run.
struct SquadAgentRun {
  std::string id;
  std::string squad_run_id;
  std::string role;
  double cost = 0;
  std::int64_t tokens = 0;
  std::string status;
  std::string created_at;
};
BOOST_DESCRIBE_STRUCT(SquadAgentRun, (), (id, squad_run_id, role, cost, tokens, status, created_at))

/// A run that exists already is running again, and keeps its totals, its date and its members.
void create_squad_run(db::DbState& database, const std::string& id, const std::string& briefing,
                      const std::string& squad_name, const std::string& branch_name, const std::string& folder);

void update_squad_run_status(db::DbState& database, const std::string& id, const std::string& status, double total_cost,
                             std::int64_t total_tokens);

/// One page, newest first.
std::vector<SquadRun> list_squad_runs(db::DbState& database, std::optional<std::int64_t> limit,
                                      std::optional<std::int64_t> offset);

/// The newest run that is running or was interrupted.
std::optional<SquadRun> get_active_squad_run(db::DbState& database);

void record_squad_agent_run(db::DbState& database, const std::string& id, const std::string& squad_run_id,
                            const std::string& role, double cost, std::int64_t tokens, const std::string& status);

/// In the order in which they were first recorded.
std::vector<SquadAgentRun> list_squad_agent_runs(db::DbState& database, const std::string& squad_run_id);

/// Throws Error when there is no such run or it cannot be read.
SquadRun find_squad_run(db::Connection& reader, const std::string& id);

}  // namespace velmora::squads
