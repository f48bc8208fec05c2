#include "tasks/usage.hpp"

#include <gtest/gtest.h>

namespace velmora::tasks {
namespace {

TEST(UsageLine, FindsPlausibleFiguresNextToTheirWords) {
  const std::pair<const char*, std::optional<Usage>> cases[] = {
      {"Total tokens: 12,345", Usage{12345, 0}},
      {"Cost: $0.42", Usage{0, 0.42}},
      {"12 tokens used, $1.50", Usage{12, 1.5}},
      {"tokens 10 then 20 tokens", Usage{20, 0}},
      {"cost report, USAGE (99,999,999).", Usage{99'999'999, 0}},
      {"7\u00a0tok for $.5 and $9", Usage{7, 0.5}},
      {"used 100000000 tokens", {}},
      {"tokens: 0", {}},
      {"tokens: 1.5k", {}},
      {"99999999999999999999999 tokens", {}},
      {"total 500", {}},
      {"$1000", {}},
      {"$0", {}},
      {"$1.2.3", {}},
      {"$HOME costs $2", {}},
      {"ends with $", {}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(parse_usage_line(line), expected) << line;
}

}  // namespace
}  // namespace velmora::tasks
