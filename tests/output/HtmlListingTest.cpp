// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "output/Listings.h"
#include "tests/output/ScriptedWalk.h"

namespace sortilex {
namespace {

using testing::playBlocks;
using testing::ScriptedBlock;

// Compares the exact HTML that HtmlListing writes for scripted blocks of cells. A page is made by
// begin, then the played blocks, then end, all into one string stream, and the tests match either
// the whole page or counted pieces of it. The head and the usual table opening are kept as
// constants because several expectations are built from them. Escaping is checked on htmlEscape
// alone and then once through a full page.
const std::string kHead =
    "<html><head><title>Random Sequence</title></head><body style='font-family:Arial'>\r\n";
// The opening already starts the first row, so a block's closing text has to end a row before it
// ends the table.
const std::string kOpening = "<table border='0' cellspacing='1' width='100%' nowrap=1><tr>\r\n";

std::string render(int columns, const std::vector<ScriptedBlock>& blocks, bool border = false,
                   int16_t spacing = 1) {
  std::ostringstream out;
  HtmlListing listing(out, border, spacing);
  listing.begin();
  playBlocks(listing, columns, blocks);
  listing.end();
  return out.str();
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Moving on by one character also counts overlapping hits: "aa" is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Three entries and one blank cell fill two rows of two. The row break stands only between the
// rows, and the blank cell becomes a non-breaking space.
TEST(HtmlListing, TwoColumnsBlockOfThree) {
  EXPECT_EQ(render(2, {{{"001", "A"}, {"003", "B"}, {"002", "B"}, {}}}),
            kHead + kOpening +
                "<td>001: <b>A</b></td>\r\n"
                "<td>003: <b>B</b></td>\r\n"
                "</tr><tr>\r\n"
                "<td>002: <b>B</b></td>\r\n"
                "<td>&nbsp;</td>\r\n"
                "</tr></table>\r\n"
                "<hr>\r\n"
                "</body></html>\r\n");
}

TEST(HtmlListing, TableOpeningCarriesBorderAndSpacing) {
  struct Case {
    bool border;
    int16_t spacing;
    std::string opening;
  };
  const Case cases[] = {
      {true, 0, "<table border='1' cellspacing='0' width='100%' nowrap=1><tr>\r\n"},
      {false, 5, "<table border='0' cellspacing='5' width='100%' nowrap=1><tr>\r\n"},
  };
  for (const Case& c : cases) {
    const std::string page = render(1, {{{"1", "A"}}, {{"2", "B"}}}, c.border, c.spacing);
    EXPECT_EQ(page.substr(kHead.size(), c.opening.size()), c.opening);
    // Two blocks give two tables, and the second must carry the same attributes as the first.
    EXPECT_EQ(countOf(page, c.opening), 2u);
  }
}

TEST(HtmlListing, ThreeBlocksThreeTables) {
  const std::string page =
      render(2, {{{"1", "A"}, {"2", "B"}}, {{"3", "B"}, {}}, {{"4", "A"}, {}}});
  EXPECT_EQ(countOf(page, kOpening), 3u);
  EXPECT_EQ(countOf(page, "</tr></table>\r\n<hr>\r\n"), 3u);
  // Together with the count above, this shows that no rule stands anywhere but right after a
  // table's end.
  EXPECT_EQ(countOf(page, "<hr>"), 3u);
  EXPECT_EQ(countOf(page, "</body></html>"), 1u);
  const std::string ending =
      "<td>4: <b>A</b></td>\r\n<td>&nbsp;</td>\r\n</tr></table>\r\n<hr>\r\n"
      "</body></html>\r\n";
  // The sizes are unsigned, so on a shorter page the subtraction below would wrap round and substr
  // would throw.
  ASSERT_GE(page.size(), ending.size());
  EXPECT_EQ(page.substr(page.size() - ending.size()), ending);
}

TEST(HtmlListing, EscapesMarkupAndWritesOtherCharactersAsReferences) {
  struct Case {
    const char* name;
    std::string typed;
    std::string written;
  };
  // References are decimal code points: E2 82 AC is U+20AC, written 8364. Malformed input gives
  // 65533, once for a cut but well-begun sequence (E2 82) and once per byte where no valid
  // sequence can begin (C0 AF). Some literals are split because a following "b" or "A" would be
  // read as part of the hex escape.
  const Case cases[] = {
      {"markup", "A<B", "A&lt;B"},
      {"ampersand", "Drug & placebo", "Drug &amp; placebo"},
      {"all five", "<>&\"'", "&lt;&gt;&amp;&quot;&#39;"},
      {"two-byte", "\xC3\x84rzte", "&#196;rzte"},
      {"three-byte", "10\xE2\x82\xAC", "10&#8364;"},
      {"four-byte", "\xF0\x9F\x98\x80", "&#128512;"},
      {"stray byte",
       "a\xFF"
       "b",
       "a&#65533;b"},
      {"cut sequence",
       "\xE2\x82"
       "A",
       "&#65533;A"},
      {"overlong", "\xC0\xAF", "&#65533;&#65533;"},
      {"surrogate", "\xED\xA0\x80", "&#65533;&#65533;&#65533;"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "&#65533;&#65533;&#65533;&#65533;"},
      {"sequence at the end", "x\xF0\x9F", "x&#65533;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(htmlEscape(c.typed), c.written);
  }
  // The code is escaped as well as the group name.
  const std::string page = render(1, {{{"1<2", "Drug & placebo"}}});
  EXPECT_NE(page.find("\r\n<td>1&lt;2: <b>Drug &amp; placebo</b></td>\r\n"), std::string::npos);
}

// With no block to close the table that begin opened, end has to do it, and no rule is written.
// After a block the table is already closed, so end adds only the page's closing tags.
TEST(HtmlListing, PageWithoutBlocksIsStillClosed) {
  EXPECT_EQ(render(2, {}), kHead + kOpening + "</tr></table>\r\n</body></html>\r\n");
}

}  // namespace
}  // namespace sortilex
