/*
 * Checks the metrics summary through its command, over runs and agent records stored the same way.
 * Raw SQL is used only to plant a value that the commands would not write.
 */
#include <limits>

#include "squads/squad_test_app.hpp"

namespace velmora::squads {
namespace {

class SquadMetrics : public SquadTestApp {
 protected:
  void finish_run(const std::string& id, const std::string& squad, double cost, std::int64_t tokens) {
    create_run(id, squad);
    update_run(id, "completed", cost, tokens);
  }
  json::value summary() { return call("get_squad_metrics_summary"); }
};

constexpr const char* kEmptySummary =
    R"({"total_cost":0.0,"total_tokens":0,"total_runs":0,"by_squad":[],"by_role":[]})";

TEST_F(SquadMetrics, RunsAreSummedBySquadWithTheCostliestFirst) {
  EXPECT_EQ(to_json_text(summary()), kEmptySummary);

  finish_run("1", "Bugs", 2, 100);
  // Neither Web run costs as much as the Bugs one, but together they reach 2.75 against 2, so the
  // order must follow the sums.
  finish_run("2", "Web", 1.5, 20);
  finish_run("3", "Web", 1.25, 3);
  EXPECT_EQ(summary(), parse_json(R"({"total_cost": 4.75, "total_tokens": 123, "total_runs": 3, "by_role": [],
      "by_squad": [{"name": "Web", "count": 2, "total_cost": 2.75, "total_tokens": 23},
                   {"name": "Bugs", "count": 1, "total_cost": 2.0, "total_tokens": 100}]})"));
}

TEST_F(SquadMetrics, OnlyTheTenCostliestRolesAreShown) {
  create_run("run");
  for (int i = 1; i <= 12; ++i) record_agent(std::to_string(i), "run", "role " + std::to_string(i), i, 10);
  // Role 1 rises from 1 to 12.5 and passes role 12. Roles 12 down to 4 fill the other nine places,
  // and roles 2 and 3 drop out.
  record_agent("again", "run", "role 1", 11.5, 5);

  const json::array roles = summary().at("by_role").as_array();
  ASSERT_EQ(roles.size(), 10U);
  EXPECT_EQ(roles.front(), parse_json(R"({"name": "role 1", "count": 2, "total_cost": 12.5, "total_tokens": 15})"));
  EXPECT_EQ(roles.back().at("name"), "role 4");
}

TEST_F(SquadMetrics, WhatCannotBeReadIsLeftOut) {
  finish_run("1", "Broken", 2, 0);
  finish_run("2", "Sound", 1, 10);
  // The fraction makes the token sum a real number, which is not read as an integer. This costs
  // Broken its row and the totals all their values.
  sql("UPDATE squad_runs SET total_tokens = 0.5 WHERE id = '1'");
  EXPECT_EQ(summary(), parse_json(R"({"total_cost": 0.0, "total_tokens": 0, "total_runs": 0, "by_role": [],
      "by_squad": [{"name": "Sound", "count": 1, "total_cost": 1.0, "total_tokens": 10}]})"));

  finish_run("1", "Sound", 2, std::numeric_limits<std::int64_t>::max());  // the sums overflow
  EXPECT_EQ(to_json_text(summary()), kEmptySummary);
}

}  // namespace
}  // namespace velmora::squads
