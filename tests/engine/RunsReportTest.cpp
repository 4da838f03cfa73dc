// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RunsReport.h"

#include <gtest/gtest.h>

namespace sortilex {
namespace {

// Checks the report text for a smallest and a largest P value: equal values give a single line,
// different ones a heading and two lines joined by CR LF.
TEST(RunsTestReportTest, FormatsOneOrBothValues) {
  struct Case {
    float min, max;
    const char* point;
    const char* expected;
  };
  // Values are rounded to four decimals and lose trailing zeros but keep the separator, so 0.99996
  // prints as "1.". A minimum above the maximum is printed as given, not swapped.
  const Case cases[] = {
      {0.5f, 0.5f, ".", "P value of Runs test = 0.5"},
      {0.39894f, 0.39894f, ",", "P value of Runs test = 0,3989"},
      {0.12345f, 0.9f, ".", "Runs test:\r\nMinimum P value = 0.1235\r\nMaximum P value = 0.9"},
      {1.0f, 0.0f, ",", "Runs test:\r\nMinimum P value = 1,\r\nMaximum P value = 0,"},
      {0.00004f, 0.99996f, ".", "Runs test:\r\nMinimum P value = 0.\r\nMaximum P value = 1."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runsTestReport(c.min, c.max, c.point), c.expected) << c.min << " " << c.max;
  }
}

}  // namespace
}  // namespace sortilex
