#include "runtime/process_tree.hpp"

#include <gmock/gmock.h>

#include "runtime/child.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"

namespace velmora::rt {
namespace {

TEST(ProcessTree, FindsDescendantsDepthFirstAndSurvivesACycle) {
  const ChildrenByParent children{{10, {20, 30}}, {20, {21}}, {30, {31}}, {31, {10}}, {99, {98}}};
  EXPECT_THAT(find_descendants(children, 10), testing::ElementsAre(20, 30, 31, 21));
}

TEST(ProcessTree, KillsOrphansOfTheGroupAndDescendantsThatLeftIt) {
  const test::Sandbox sandbox;
  sandbox.link("home/.local/bin/odd) S 1 (", "/bin/sleep");
  const Child root(Command{.program = sandbox.install_program("tree", R"(
    (sleep 600 & echo $! > orphan)
    setsid bash -c '"odd) S 1 (" 600 & echo $! > grandchild; wait' &
    wait)"),
                           .directory = sandbox.path(),
                           .grouping = Command::Grouping::kOwnGroup});
  const pid_t family[] = {root.pid(), test::wait_for_pid_file(sandbox.path("orphan")),
                          test::wait_for_pid_file(sandbox.path("grandchild"))};

  kill_process_tree(0);  // would be this test's own group
  kill_process_tree(root.pid());

  for (const pid_t pid : family) EXPECT_TRUE(test::ends_soon(pid));
}

TEST(ProcessTree, ASupervisorNeverSeesItsChildrenDie) {
  const test::Sandbox sandbox;
  const std::string supervisor = sandbox.install_program("supervisor", R"(
    for i in {1..200}; do sleep 600 & done
    echo $$ > "$SANDBOX/pid"
    wait -n
    : > "$SANDBOX/noticed")");
  const Child child(Command{.program = supervisor});
  test::wait_for_pid_file(sandbox.path("pid"));

  child.kill_tree();
  EXPECT_EQ(child.wait_blocking().text(), "signal: 9 (SIGKILL)");
  EXPECT_FALSE(sandbox.exists("noticed"));
}

}  // namespace
}  // namespace velmora::rt
