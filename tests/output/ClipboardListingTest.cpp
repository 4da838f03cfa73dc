// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "output/Listings.h"
#include "tests/output/ScriptedWalk.h"

namespace sortilex {
namespace {

using testing::equals;
using testing::playBlocks;
using testing::ScriptedBlock;
using testing::spaces;

std::string render(int16_t columns, const std::vector<ScriptedBlock>& blocks) {
  std::string text;
  ClipboardListing listing(text, columns);
  playBlocks(listing, columns, blocks);
  return text;
}

TEST(ClipboardListing, CellWidthAndSeparatorByColumns) {
  struct Case {
    int16_t columns;
    size_t width;
    size_t separator;
  };
  const Case cases[] = {{1, 20, 20}, {7, 20, 130}, {8, 18, 137}, {9, 16, 142}, {10, 15, 148}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(clipboardCellWidth(c.columns), static_cast<int>(c.width));
    // One row: an entry, then blank cells up to the last column; then a second row.
    ScriptedBlock block = {{"1", "A"}};
    block.resize(static_cast<size_t>(c.columns));
    block.push_back({"2", "B"});
    block.resize(static_cast<size_t>(2 * c.columns));
    const std::string blanks = spaces((c.columns - 1) * (c.width - 2));
    EXPECT_EQ(render(c.columns, {block}), "1: A" + spaces(c.width - 4) + blanks + "\r\n" + "2: B" +
                                              spaces(c.width - 4) + blanks + "\r\n" +
                                              equals(c.separator) + "\r\n");
  }
}

// Cells are concatenated: a short entry is padded to the width; one of the width or longer is
// kept whole and followed by one space, so the next code never touches the previous name.
TEST(ClipboardListing, EntriesArePaddedNeverCutAndNeverRunTogether) {
  struct Case {
    const char* name;
    int16_t columns;
    std::string group;
    std::string firstCell;
  };
  const Case cases[] = {
      {"padded to the width", 2, "Drug", "001: Drug" + spaces(11)},
      {"one short of the width", 2, "ABCDEFGHIJKLMN", "001: ABCDEFGHIJKLMN "},
      {"exactly the width", 2, "ABCDEFGHIJKLMNO", "001: ABCDEFGHIJKLMNO "},
      {"longer than the width", 2, "A rather long group name", "001: A rather long group name "},
      {"six columns", 6, "Active&Comparator", "001: Active&Comparator "},
      {"narrower cells of ten columns", 10, "ABCDEFGHIJ", "001: ABCDEFGHIJ "},
      {"width counted in characters", 2, "\xC3\x84rzte", "001: \xC3\x84rzte" + spaces(10)},
      // 13 characters in 21 bytes: padded, not taken for a long entry.
      {"more bytes than the width", 2,
       "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84",
       "001: \xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84" + spaces(7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t width = static_cast<size_t>(clipboardCellWidth(c.columns));
    EXPECT_EQ(render(c.columns, {{{"001", c.group}, {"002", "B"}}}),
              c.firstCell + "002: B" + spaces(width - 6) + "\r\n" +
                  equals(static_cast<size_t>(GetMaxEq(c.columns))) + "\r\n");
  }
}

TEST(ClipboardListing, BlocksFollowEachOther) {
  EXPECT_EQ(render(1, {{{"1", "A"}}, {{"2", "B"}}}),
            "1: A" + spaces(16) + "\r\n" + equals(20) + "\r\n" +  //
                "2: B" + spaces(16) + "\r\n" + equals(20) + "\r\n");
}

}  // namespace
}  // namespace sortilex
