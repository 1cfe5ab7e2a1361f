// SPDX-License-Identifier: GPL-3.0-or-later
// The whole percentage the progress meters show, for any 64-bit sizes.
#include "app/Percent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tamrel::app {
namespace {

// Halves go to the even neighbour: 1/200 (0.5%) gives 0, 3/200 (1.5%) gives 2, and 5/200 (2.5%)
// gives 2. With kMax sizes, hashed times 100 would pass 2^64.
TEST(RoundedPercent, RoundsToNearestEvenWithoutOverflow) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t hashed;
    std::uint64_t count;
    int percent;
  };
  // 0 of 0 counts as complete, giving 100 rather than a division by zero.
  const Case cases[] = {
      {0, 30000000, 0},
      {8192, 30000000, 0},
      {30000000, 30000000, 100},
      {1, 200, 0},
      {3, 200, 2},
      {5, 200, 2},
      {199, 200, 100},
      {1, 3, 33},
      {2, 3, 67},
      {kMax, kMax, 100},
      {kMax / 2, kMax, 50},
      {kMax / 200, kMax, 0},
      {kMax / 100 * 99, kMax, 99},
      {0, 0, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundedPercent(c.hashed, c.count), c.percent) << c.hashed << "/" << c.count;
}

}  // namespace
}  // namespace tamrel::app
