// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "util/SortilexError.h"
#include "output/Listings.h"
#include "tests/output/ScriptedWalk.h"

namespace sortilex {
namespace {

using testing::equals;
using testing::playBlocks;
using testing::ScriptedBlock;
using testing::spaces;

// Checks the text listing character by character, line ends included. Scripted blocks go through
// playBlocks into a TextListing on a string stream, and the returned text is compared with one
// built from literals, spaces and equals signs. The File variant is the default here; only the
// last test asks for Window.
std::string render(int16_t columns, const std::vector<ScriptedBlock>& blocks,
                   TextListing::Variant variant = TextListing::Variant::File) {
  std::ostringstream out;
  TextListing listing(out, columns, variant);
  playBlocks(listing, columns, blocks);
  return out.str();
}

TEST(TextListing, TwoColumnsOneBlock) {
  // Cells are given row by row as printed, so consecutive codes run down the columns: 001 and 002
  // in the first, 003 and 004 in the second.
  const std::string text = render(2, {{{"001", "A"}, {"003", "B"}, {"002", "B"}, {"004", "A"}}});
  // "001: A" is 6 characters, and 14 spaces bring the second column to offset 20.
  EXPECT_EQ(text, "001: A" + spaces(14) + "003: B\r\n" +  //
                      "002: B" + spaces(14) + "004: A\r\n" + equals(35) + "\r\n");
}

TEST(TextListing, OneColumnBlocksFollowEachOther) {
  const std::string text = render(1, {{{"01", "Drug"}, {"02", "Placebo"}}, {{"03", "Drug"}}});
  EXPECT_EQ(text, "01: Drug\r\n02: Placebo\r\n" + equals(20) + "\r\n" +  //
                      "03: Drug\r\n" + equals(20) + "\r\n");
}

TEST(TextListing, BlankCellsPadToTheirColumn) {
  const std::string text = render(2, {{{"001", "A"}, {"003", "B"}, {"002", "B"}, {}}});
  EXPECT_EQ(text, "001: A" + spaces(14) + "003: B\r\n" +  //
                      "002: B" + spaces(14) + " \r\n" + equals(35) + "\r\n");
}

TEST(TextListing, EntryLengthDecidesWhereTheNextColumnStarts) {
  struct Case {
    const char* name;
    std::string code;
    std::string group;
    std::string firstRow;  // everything before the separator
  };
  const std::string next = "2: B";
  // A column is 20 characters wide. The second case fills it exactly (16 + 2 + 2), so no space is
  // left between the entries. The third has 25, so the next entry moves to a new line, indented by
  // 20. The last has 9 characters in 12 bytes and needs 11 spaces; padding by bytes would give 8.
  const Case cases[] = {
      {"short entry padded", "1", "A", "1: A" + spaces(16) + next + "\r\n"},
      {"twenty characters touch", "0123456789012345", "AB", "0123456789012345: AB" + next + "\r\n"},
      {"twenty-five characters push", "0123456789", "ABCDEFGHIJKLM",
       "0123456789: ABCDEFGHIJKLM\r\n" + spaces(20) + next + "\r\n"},
      {"counted in characters, not bytes", "1", "\xC3\x84rzte\xE2\x82\xAC",
       "1: \xC3\x84rzte\xE2\x82\xAC" + spaces(11) + next + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(2, {{{c.code, c.group}, {"2", "B"}}}), c.firstRow + equals(35) + "\r\n");
  }
}

TEST(TextListing, SeparatorLengthByColumns) {
  const int expected[] = {20, 35, 55, 75, 95, 110, 130, 137, 142, 148};
  for (int16_t columns = 1; columns <= 10; ++columns) {
    SCOPED_TRACE(columns);
    EXPECT_EQ(GetMaxEq(columns), expected[columns - 1]);
    // One cell is enough, since the separator depends on the column count and not on how full the
    // row is.
    const std::string text = render(columns, {{{"1", "A"}}});
    EXPECT_EQ(text, "1: A\r\n" + equals(expected[columns - 1]) + "\r\n");
  }
  // 0 and 11 lie just outside the accepted range of 1 to 10.
  EXPECT_THROW(GetMaxEq(0), SortilexError);
  EXPECT_THROW(GetMaxEq(11), SortilexError);
}

TEST(TextListing, WindowFileBlockOfSevenInSixColumns) {
  // Printing order of a block of 7 in 6 columns: 1 3 5 7 _ _ / 2 4 6 _ _ _.
  const ScriptedBlock block = {{"S1", "A"}, {"S3", "A"}, {"S5", "B"}, {"S7", "A"}, {}, {},
                               {"S2", "B"}, {"S4", "A"}, {"S6", "B"}, {},          {}, {}};
  const std::string gap = spaces(15);
  // A blank cell is 3 spaces in this variant, so 17 more complete the 20, as 15 do after "S1: A".
  const std::string blankGap = spaces(17);
  // The separator is 78 long here, where the File variant has 110 for six columns.
  EXPECT_EQ(render(6, {block}, TextListing::Variant::Window),
            "S1: A" + gap + "S3: A" + gap + "S5: B" + gap + "S7: A" + gap + "   " + blankGap +
                "   \r\n" +  //
                "S2: B" + gap + "S4: A" + gap + "S6: B" + gap + "   " + blankGap + "   " +
                blankGap + "   \r\n" + equals(78) + "\r\n");
}

}  // namespace
}  // namespace sortilex
