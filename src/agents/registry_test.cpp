/*
 * Checks the registry without the application: how two runs under one id keep apart, and how
 * worktree locks are shared. Process ids here are mere numbers, as nothing is signalled.
 */
#include "agents/registry.hpp"

#include <gtest/gtest.h>

#include "runtime/spawn.hpp"
#include "support/sandbox.hpp"

namespace velmora::agents {
namespace {

TEST(Registry, ARestartCancelsTheOlderRunWhichThenCannotTouchTheNewerEntries) {
  PtyState registry;
  const auto tracked_pid = [&] {
    // 0 stands for "no entry"; asking first keeps the lookup from creating one.
    return registry.task_pids.with([](auto& pids) { return pids.contains("t") ? pids["t"].value : 0; });
  };
  const TaskRun older = registry.begin_task("t");
  const TaskRun newer = registry.begin_task("t");
  EXPECT_TRUE(older.cancel.fired());

  auto process = registry.track_task_process(newer, 200);
  // The older run registers late, so 100 is not stored, and dropping its registration must leave
  // the newer run's 200 in place.
  registry.track_task_process(older, 100).reset();
  registry.end_task(older);
  EXPECT_EQ(tracked_pid(), 200);
  EXPECT_FALSE(newer.cancel.fired());

  process.reset();
  registry.end_task(newer);
  EXPECT_EQ(tracked_pid(), 0);
  EXPECT_TRUE(registry.task_cancels.with([](const auto& cancels) { return cancels.empty(); }));
}

TEST(Registry, EverySpellingOfAFolderSharesOneWorktreeLockEvenAfterPoisoning) {
  const test::Sandbox sandbox;
  PtyState registry;
  const auto is_free = [&](const std::string& folder) {
    // The lock counts as held when the 200 ms run out first and acquire answers null.
    return rt::block_on(registry.worktree_lock(folder).acquire(rt::after(std::chrono::milliseconds(200)))) != nullptr;
  };
  const std::string folder = sandbox.make_directory("project");
  const auto held = rt::block_on(registry.worktree_lock(folder).acquire());
  const auto held_missing = rt::block_on(registry.worktree_lock("/missing").acquire());
  test::poison(registry.worktree_locks);

  EXPECT_FALSE(is_free(sandbox.link("alias", folder)));
  EXPECT_FALSE(is_free("/missing/"));
  // Another folder has a lock of its own, which the poisoned map must still be able to hand out.
  EXPECT_TRUE(rt::block_on(registry.worktree_lock(sandbox.home()).acquire()));
}

}  // namespace
}  // namespace velmora::agents
