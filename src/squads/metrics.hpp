#pragma once

#include <boost/describe/class.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "db/database.hpp"

namespace velmora::squads {

/// What the runs of one squad, or the members of one role, add up to.
struct SquadMetricsRow {
  std::string name;
  std::int64_t count = 0;
  double total_cost = 0;
  std::int64_t total_tokens = 0;
};
BOOST_DESCRIBE_STRUCT(SquadMetricsRow, (), (name, count, total_cost, total_tokens))

struct SquadMetricsSummary {
  double total_cost = 0;
  std::int64_t total_tokens = 0;
  std::int64_t total_runs = 0;
  /// The costliest first: every squad, but only ten roles.
  std::vector<SquadMetricsRow> by_squad;
  std::vector<SquadMetricsRow> by_role;
};
BOOST_DESCRIBE_STRUCT(SquadMetricsSummary, (), (total_cost, total_tokens, total_runs, by_squad, by_role))

/// Totals that cannot be read are zero, and a group that cannot be read is left out.
SquadMetricsSummary get_squad_metrics_summary(db::DbState& database);

}  // namespace velmora::squads
