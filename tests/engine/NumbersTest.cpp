// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Pins down how text and doubles become 16-bit and 32-bit integers, and how integer results that
// don't fit are reported. One table drives the text cases: each row goes through
// leadingNumberValue for its double, then through readInt16 and readInt32 by way of expectReading,
// which takes an empty expectation to mean an Overflow error. The other tests call the conversions
// and the arithmetic directly, with cases on both sides of the range limits.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each row: a text, its leading-number value, and its reading as a 16-bit and a 32-bit integer
// (nullopt: the reading raises Overflow).
struct NumberCase {
  const char* text;
  double value;
  std::optional<int32_t> as16;
  std::optional<int32_t> as32;
};

// The range check applies after rounding to the even neighbour: 32766.5 becomes 32766 and fits,
// while 32767.5 becomes 32768, which the 16-bit reading refuses and the 32-bit one accepts.
const NumberCase kNumberCases[] = {
    {"1e1", 10, 10, 10},
    {" -2.5x", -2.5, -2, -2},
    {".", 0, 0, 0},
    {"abc", 0, 0, 0},
    {"", 0, 0, 0},
    {"-", 0, 0, 0},
    {"12abc", 12, 12, 12},
    {"\t+3.", 3, 3, 3},
    {".5", 0.5, 0, 0},
    {"1.5", 1.5, 2, 2},
    {"2.5", 2.5, 2, 2},
    {"3.5", 3.5, 4, 4},
    {"6.5", 6.5, 6, 6},
    {"1.2.3", 1.2, 1, 1},
    {"1e", 1, 1, 1},
    {"2E+2 and more", 200, 200, 200},
    {"5e-1", 0.5, 0, 0},
    {"1e-400", 0, 0, 0},
    {"32767.5", 32767.5, std::nullopt, 32768},
    {"32766.5", 32766.5, 32766, 32766},
    {"-32768.5", -32768.5, -32768, -32768},
    {"-32769", -32769, std::nullopt, -32769},
    {"2147483647.5", 2147483647.5, std::nullopt, std::nullopt},
    {"-2147483648.5", -2147483648.5, std::nullopt, -2147483647 - 1},
    {"1e400", kInf, std::nullopt, std::nullopt},
    {"-1e400", -kInf, std::nullopt, std::nullopt},
};

template <typename Read>
void expectReading(Read read, const char* text, std::optional<int32_t> expected) {
  // Tests whether a value is present, so an expected 0 is still compared.
  if (expected) {
    EXPECT_EQ(read(text, "test"), *expected);
    return;
  }
  try {
    read(text, "test");
    // Records the failure without leaving the test, so the remaining rows still run.
    ADD_FAILURE() << "no overflow";
  } catch (const SortilexError& error) {
    EXPECT_EQ(error.number(), kErrOverflow);
    EXPECT_EQ(error.description(), "Overflow");
    EXPECT_EQ(error.source(), "test");
  }
}

TEST(Numbers, LeadingValueRoundingAndCheckedConversion) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(leadingNumberValue(c.text), c.value);
    expectReading(readInt16, c.text, c.as16);
    expectReading(readInt32, c.text, c.as32);
  }
}

TEST(Numbers, NotANumberIsAnOverflow) {
  // A NaN compares false with both range limits, so a check of the form "below min or above max"
  // would let it through.
  const double nan = std::nan("");
  EXPECT_THROW(toInt16(nan, "x"), SortilexError);
  EXPECT_THROW(toInt32(nan, "x"), SortilexError);
}

TEST(Numbers, CheckedSixteenBitArithmetic) {
  struct Case {
    bool multiply;
    int32_t a, b;
    std::optional<int32_t> result;
  };
  // The products sit right at the limits: 181 * 181 = 32761 fits and 182 * 181 = 32942 does not;
  // -256 * 128 = -32768 fits, but its positive counterpart is one too large.
  const Case cases[] = {
      {false, 32766, 1, 32767},          {false, 32767, 1, std::nullopt},
      {false, -32768, -1, std::nullopt}, {false, -32767, -1, -32768},
      {true, 181, 181, 32761},           {true, 182, 181, std::nullopt},
      {true, -256, 128, -32768},         {true, 256, 128, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + (c.multiply ? " * " : " + ") + std::to_string(c.b));
    // Delays the call, so that a throw happens inside EXPECT_THROW.
    const auto run = [&] {
      return c.multiply ? checkedMul16(c.a, c.b, "t") : checkedAdd16(c.a, c.b, "t");
    };
    if (c.result) {
      EXPECT_EQ(run(), *c.result);
    } else {
      EXPECT_THROW(run(), SortilexError);
    }
  }
}

TEST(Numbers, IntegerDivisionTruncatesTowardZero) {
  EXPECT_EQ(intDiv(7, 2), 3);
  // Rounding down instead of toward zero would give -4.
  EXPECT_EQ(intDiv(-7, 2), -3);
}

}  // namespace
}  // namespace sortilex
