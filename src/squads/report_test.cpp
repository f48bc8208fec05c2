/*
 * Checks the exported Markdown against a run recorded through the back end's own calls. The
 * fixture creates that run under the id "run", and the tests then change its rows or store logs
 * before they read the report. Values of the wrong type, such as text in a number's column, are
 * put in with plain SQL.
 */
#include "squads/squad_test_app.hpp"

namespace velmora::squads {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

class SquadReport : public SquadTestApp {
 protected:
  SquadReport() { create_run("run", "Web Squad"); }
  std::string report() { return call_text("export_squad_report", {{"id", "run"}}); }
};

TEST_F(SquadReport, HoldsTheRunItsMembersAndItsLogs) {
  update_run("run", "completed", 1234.56789, 1234567);
  sql("UPDATE squad_runs SET created_at = '2030-01-02 03:04:05', branch_name = 'branch', briefing = 'Two\nlines'");
  record_agent("z", "run", "QA | Web\nE2E", 1.23456, 1200);
  record_agent("unreadable", "run", "Ghost");
  record_agent("a", "run", "Dev", 0, -1, "failed");
  sql("UPDATE squad_agent_runs SET tokens = 'many' WHERE id = 'unreadable'");
  // The logs are stored out of order and joined with nothing between them: the run's own "first, "
  // runs straight into "second", and only the outer blank space of the whole is dropped.
  store_log("branch:z", "second\n\n");
  store_log("run:a", "third\n \n");
  store_log("run", "\n\nfirst, ");
  for (const char* other : {"run-x:a", "branch", "branch2:a", "a"}) store_log(other, "of another run");

  EXPECT_EQ(report(), R"(# Squad Run Report: Web Squad

- **ID**: run
- **Status**: completed
- **Date**: 2030-01-02 03:04:05
- **Branch**: branch
- **Folder**: /project
- **Tokens**: 1234567
- **Cost**: $1234.5679

## Briefing
Two
lines

## Detalhamento de Agentes

| Agente / Papel | Tokens | Custo | Status |
| --- | --- | --- | --- |
| QA \| Web E2E | 1200 | $1.2346 | completed |
| Dev | -1 | $0.0000 | failed |

## Logs
```text
first, second

third
```
)");
}

// A log of nothing but line ends counts as no output.
TEST_F(SquadReport, ARunWithoutMembersOrOutputSaysSo) {
  store_log("run:a", "\r\n\n");
  EXPECT_THAT(report(), EndsWith("## Briefing\nbriefing\n\n## Logs\n_No logs recorded._\n"));
}

TEST_F(SquadReport, TheLongestCostFits) {
  // This cost has 309 digits before the point, so with sign and four decimals it takes 315
  // characters.
  update_run("run", "completed", -1.7e308);
  EXPECT_THAT(report(), testing::ContainsRegex(R"(: \$-1[0-9]{308}\.0000)"));
}

TEST_F(SquadReport, NeedsAReadableRun) {
  EXPECT_EQ(refusal("export_squad_report", {{"id", "unknown"}}), "Squad run not found: Query returned no rows");
  sql("UPDATE squad_runs SET total_cost = 'free'");
  EXPECT_THAT(test::error_of([&] { report(); }), HasSubstr("Squad run not found: Invalid column type"));
}

}  // namespace
}  // namespace velmora::squads
