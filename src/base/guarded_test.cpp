/*
 * Checks that an Error leaves a Guarded value usable, and that after poisoning with() throws,
 * try_with() answers nothing and with_regardless() still reads.
 */
#include "base/guarded.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace velmora {
namespace {

TEST(Guarded, ADefectPoisonsTheLockButARefusalDoesNot) {
  Guarded<int> value(7);
  const auto read = [](int held) { return held; };

  EXPECT_THROW(value.with([](int&) { throw Error("refused"); }), Error);
  // Still 7, as the Error did not poison the lock.
  EXPECT_EQ(value.with(read), 7);

  test::poison(value);
  EXPECT_EQ(test::error_of([&] { value.with(read); }), "poisoned lock: another task failed inside");
  EXPECT_EQ(value.try_with(read), std::nullopt);
  EXPECT_EQ(value.with_regardless(read), 7);
}

}  // namespace
}  // namespace velmora
