#include "tasks/task_test_app.hpp"

namespace velmora::tasks {
namespace {

using testing::HasSubstr;
using testing::Not;

class QualityGateOutput : public TaskTestApp {};

TEST_F(QualityGateOutput, IsHeldInABoundedBufferThatKeepsWhatTheGateShows) {
  install_agent("");
  sandbox.install_program("check", R"(seq -f 'line %.0f' 1000000; echo failed at the end >&2; exit 1)");

  EXPECT_EQ(run("t", {{"testCmd", "check"}}), "quality_gate");

  const std::string log = stored_log("t");
  EXPECT_LT(log.size(), 4 * (2U << 20));
  EXPECT_THAT(log, HasSubstr("\nline 1\nline 2\n"));
  EXPECT_THAT(log, HasSubstr(" bytes omitidos] ...\n"));
  EXPECT_THAT(log, Not(HasSubstr("\nline 500000\n")));
  EXPECT_THAT(log, HasSubstr("\nline 1000000\nfailed at the end\n"));
  EXPECT_THAT(prompt_of(2), HasSubstr("---\nline 1\n"));
  EXPECT_THAT(prompt_of(2), HasSubstr("\nline 15\n... [linhas intermediárias omitidas] ...\nline 999977\n"));
  EXPECT_THAT(prompt_of(2), HasSubstr("\nline 1000000\nfailed at the end\n---"));
}

}  // namespace
}  // namespace velmora::tasks
