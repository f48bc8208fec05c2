#pragma once

#include <gmock/gmock.h>

#include <string>

#include "support/test_app.hpp"

namespace velmora::squads {

/// The back end, with the calls by which the user interface's pipeline records a run.
class SquadTestApp : public test::TestApp, public testing::Test {
 protected:
  /// The run's branch is named like the run.
  void create_run(const std::string& id, const std::string& squad = "Squad", const std::string& folder = "/project") {
    call("create_squad_run",
         {{"id", id}, {"briefing", "briefing"}, {"squadName", squad}, {"branchName", id}, {"folder", folder}});
  }

  void update_run(const std::string& id, const std::string& status, double cost = 0, std::int64_t tokens = 0) {
    call("update_squad_run_status", {{"id", id}, {"status", status}, {"totalCost", cost}, {"totalTokens", tokens}});
  }

  void record_agent(const std::string& id, const std::string& run, const std::string& role, double cost = 0,
                    std::int64_t tokens = 0, const std::string& status = "completed") {
    call("record_squad_agent_run",
         {{"id", id}, {"squadRunId", run}, {"role", role}, {"cost", cost}, {"tokens", tokens}, {"status", status}});
  }

  void store_log(const std::string& id, const std::string& chunk) {
    sql("INSERT INTO task_logs (id, log_chunk) VALUES ('" + id + "', '" + chunk + "')");
  }
};

}  // namespace velmora::squads
