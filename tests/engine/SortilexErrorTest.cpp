// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/SortilexError.h"

#include <gtest/gtest.h>

#include "engine/SampleSize.h"

namespace sortilex {
namespace {

// Checks the errors made by the factory functions, the report text built from an error, and the
// reading of a sample size from text. The error tests compare numbers and wording exactly. The
// sample size reading reports a value beyond 16 bits through a flag instead of an exception.
TEST(SortilexError, FactoriesCarryTheirNumberAndDescription) {
  struct Case {
    SortilexError error;
    int number;
    const char* description;
  };
  // A detail is added to the description in parentheses and leaves the number alone: both file
  // access rows carry 75.
  const Case cases[] = {
      {overflowError("s"), 6, "Overflow"},
      {subscriptError("s"), 9, "Subscript out of range"},
      {fileNotFoundError("s"), 53, "File not found"},
      {inputPastEndError("s"), 62, "Input past end of file"},
      {fileAccessError("s"), 75, "Path/File access error"},
      {fileAccessError("s", "read-only"), 75, "Path/File access error (read-only)"},
      {invalidPropertyValueError("s"), 380, "Invalid property value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.number(), c.number);
    EXPECT_EQ(c.error.description(), c.description);
    // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(c.error.what(), c.description);
    EXPECT_EQ(c.error.source(), "s");
  }
}

TEST(SortilexError, ReportHasThreeLinesJoinedByCrLf) {
  EXPECT_EQ(errorReportText(subscriptError("WalkBlocks")),
            "Error Description: Subscript out of range\r\nError Number: 9\r\n"
            "Error Source: WalkBlocks");
}

TEST(SampleSize, ReadingRoundsAndFlagsValuesBeyondSixteenBits) {
  struct Case {
    const char* text;
    int16_t value;
    bool outOfRange;
  };
  // An out-of-range text gives the value 0, just as an empty one does, so callers must look at the
  // flag to tell them apart. -3 fits in 16 bits and is not flagged; refusing it is up to the
  // caller.
  const Case cases[] = {
      {"", 0, false},    {"120 subjects", 120, false}, {"12.5", 12, false},
      {"-3", -3, false}, {"32767", 32767, false},      {"32768", 0, true},
      {"1e9", 0, true},  {"-40000", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SampleSizeReading reading = readSampleSize(c.text);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.outOfRange, c.outOfRange);
  }
}

}  // namespace
}  // namespace sortilex
