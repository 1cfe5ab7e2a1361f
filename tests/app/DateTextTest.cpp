// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DateText.h"

#include <gtest/gtest.h>

namespace tamrel::app {
namespace {

// The cases cover months and days below ten, which are written without a leading zero, the year
// 9999 and a one-digit year, which is written without padding too.
TEST(DateText, FormsMonthDayYearWithoutLeadingZeros) {
  struct Case {
    int year, month, day;
    const char* expected;
  };
  const Case cases[] = {
      {2001, 3, 9, "Mar-9-2001"},    {1999, 3, 7, "Mar-7-1999"}, {2024, 1, 31, "Jan-31-2024"},
      {9999, 12, 31, "Dec-31-9999"}, {5, 9, 1, "Sep-1-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText(c.year, c.month, c.day), c.expected);
}

TEST(DateText, DamagedMonthDoesNotReadOutsideTheTable) {
  EXPECT_EQ(DateText(2001, 0, 1), "\?\?\?-1-2001");
  EXPECT_EQ(DateText(2001, 13, 1), "\?\?\?-1-2001");
  EXPECT_EQ(DateText(2001, 255, 1), "\?\?\?-1-2001");
}

}  // namespace
}  // namespace tamrel::app
