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

TEST(ClipboardListing, EntriesAreConcatenatedAndNeverCut) {
  struct Case {
    const char* name;
    std::string group;
    std::string firstCell;
  };
  const Case cases[] = {
      {"padded to the width", "Drug", "001: Drug" + spaces(11)},
      {"exactly the width", "ABCDEFGHIJKLMNO", "001: ABCDEFGHIJKLMNO"},
      {"longer than the width", "A rather long group name", "001: A rather long group name"},
      {"width counted in characters", "\xC3\x84rzte", "001: \xC3\x84rzte" + spaces(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(2, {{{"001", c.group}, {"002", "B"}}}),
              c.firstCell + "002: B" + spaces(14) + "\r\n" + equals(35) + "\r\n");
  }
}

TEST(ClipboardListing, BlocksFollowEachOther) {
  EXPECT_EQ(render(1, {{{"1", "A"}}, {{"2", "B"}}}),
            "1: A" + spaces(16) + "\r\n" + equals(20) + "\r\n" +  //
                "2: B" + spaces(16) + "\r\n" + equals(20) + "\r\n");
}

}  // namespace
}  // namespace sortilex
