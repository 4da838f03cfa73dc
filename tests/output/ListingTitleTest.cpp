// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "output/Listings.h"
#include "tests/support/HandMadeList.h"

namespace sortilex {
namespace {

// Renders one list with and without a title, as HTML and as both text variants, and compares the
// results. The two helpers set the title before anything is written and skip setTitle for a null
// pointer, so "never set" and "set to empty" can be told apart. The untitled output serves as the
// baseline: a title may only insert text into it.
std::string html(const RandomList& list, const char* title) {
  std::ostringstream out;
  HtmlListing listing(out, false, 1);
  if (title != nullptr) listing.setTitle(title);
  listing.begin();
  walkList(list, 3, listing);
  listing.end();
  return out.str();
}

std::string text(const RandomList& list, const char* title, TextListing::Variant variant) {
  std::ostringstream out;
  // The listing and the walk are given the same column count, 3.
  TextListing listing(out, 3, variant);
  if (title != nullptr) listing.setTitle(title);
  walkList(list, 3, listing);
  return out.str();
}

// The title heads the page, before a stratum's heading; an empty title is no title, so a
// listing without one stays as it always was.
TEST(ListingTitle, HeadsTheListingOnlyWhenSet) {
  const RandomList list = testing::sixtySubjects();
  const std::string head =
      "<html><head><title>Random Sequence</title></head><body style='font-family:Arial'>\r\n";
  const std::string plainPage = html(list, nullptr);
  EXPECT_EQ(html(list, ""), plainPage);
  // The heading goes in right after the head and the rest of the page must stay byte for byte the
  // same. Markup characters are escaped, and ü becomes 252.
  EXPECT_EQ(html(list, "Trial <Zyx> & \"ü\" 'x'"),
            head + "<h1>Trial &lt;Zyx&gt; &amp; &quot;&#252;&quot; &#39;x&#39;</h1>\r\n" +
                plainPage.substr(head.size()));
  EXPECT_EQ(plainPage.compare(head.size(), 4, "<h3>"), 0);

  for (const auto variant : {TextListing::Variant::File, TextListing::Variant::Window}) {
    const std::string plainText = text(list, nullptr, variant);
    EXPECT_EQ(text(list, "", variant), plainText);
    // Plain text keeps the title as typed and sets it off with one empty line.
    EXPECT_EQ(text(list, "Trial ü", variant), "Trial ü\r\n\r\n" + plainText);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(plainText.rfind("Stratum 1 of 4", 0), 0u);
  }
}

}  // namespace
}  // namespace sortilex
