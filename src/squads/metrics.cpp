/*
 * Sums up cost, tokens and number of runs, in total, by squad and by role. The three queries share
 * one hold of the reader, and each result degrades separately when values cannot be read.
 */
#include "squads/metrics.hpp"

namespace velmora::squads {
namespace {

// SUM over no rows is NULL, so COALESCE makes an empty history read as zeros.
constexpr std::string_view kTotals =
    "SELECT COUNT(*), COALESCE(SUM(total_cost), 0.0), COALESCE(SUM(total_tokens), 0) FROM squad_runs";

constexpr std::string_view kBySquad =
    "SELECT squad_name, COUNT(*), COALESCE(SUM(total_cost), 0.0), COALESCE(SUM(total_tokens), 0) FROM squad_runs "
    "GROUP BY squad_name ORDER BY SUM(total_cost) DESC";

constexpr std::string_view kByRole =
    "SELECT role, COUNT(*), COALESCE(SUM(cost), 0.0), COALESCE(SUM(tokens), 0) FROM squad_agent_runs "
    "GROUP BY role ORDER BY SUM(cost) DESC LIMIT 10";

SquadMetricsSummary read_totals(db::Connection& reader) {
  db::Statement row = reader.prepare(kTotals);
  row.step();
  return {.total_cost = row.real(1), .total_tokens = row.integer(2), .total_runs = row.integer(0)};
}

SquadMetricsRow read_group(const db::Statement& row) {
  return {row.text(0), row.integer(1), row.real(2), row.integer(3)};
}

}  // namespace

SquadMetricsSummary get_squad_metrics_summary(db::DbState& database) {
  return database.reader.with([](db::Connection& reader) {
    // The totals are one row, so a single unreadable column turns all three into zeros. The groups
    // lose just the rows concerned.
    SquadMetricsSummary summary = unless_error([&] { return read_totals(reader); }).value_or(SquadMetricsSummary());
    summary.by_squad = reader.prepare(kBySquad).readable_rows(read_group);
    summary.by_role = reader.prepare(kByRole).readable_rows(read_group);
    return summary;
  });
}

}  // namespace velmora::squads
