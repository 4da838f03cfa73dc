// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/Clock.h"
#include "output/Listings.h"
#include "tests/support/FileText.h"
#include "tests/support/RecordingMessages.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

namespace fs = std::filesystem;

// Covers two steps of writing a listing: choosing its kind from the path, and rendering a
// generated list in each of the four forms. The fixture builds settings, subject codes and a
// seeded random source, from which list() draws a fresh allocation on each call. The forms are
// then held to the same counts of codes, names and block ends, which do not depend on the order
// drawn.
TEST(ListingKind, LastThreeCharactersInAnyCase) {
  struct Case {
    const char* path;
    ListingKind kind;
  };
  // No dot is required, so "htm" alone is accepted, while "output.html" ends in "tml" and is
  // refused. Paths shorter than three characters must be refused too.
  const Case cases[] = {
      {"/home/u/output.htm", ListingKind::Html},
      {"output.Htm", ListingKind::Html},
      {"output.TXT", ListingKind::Text},
      {"C:\\lists\\a.txt", ListingKind::Text},
      {"output.html", ListingKind::Refused},
      {"output.tx", ListingKind::Refused},
      {"output", ListingKind::Refused},
      {"", ListingKind::Refused},
      {"htm", ListingKind::Html},
      {"output.t\xC3\xA4t", ListingKind::Refused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listingKindForPath(c.path), c.kind) << c.path;
  }
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// Two blocks (4 and 3 subjects) of two groups in two columns, through the real block walk.
class ListingWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_settings.NumberOfGroups = 2;
    m_settings.GroupNames = {"A<B", "Drug & placebo"};
    m_settings.Columns = 2;
    m_settings.Schedule = {0, 4, 3};
    // Subjects count from 1, so entry 0 is a filler. The seven codes match the 4 + 3 subjects of
    // the schedule.
    m_codes = {"", "001", "002", "003", "004", "005", "006", "007"};
    m_random.setSeed(7);
    std::string pattern = (fs::temp_directory_path() / "sortilex-listing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { fs::remove_all(m_folder); }

  // Each call goes on drawing from m_random, so two lists in one test may differ in order although
  // the seed is fixed.
  RandomList list() { return makeScheduleList(m_settings, m_codes, m_random, m_messages); }

  RandomizationSettings m_settings;
  SubjectCodes m_codes;
  FixedClock m_clock;
  // Members are initialised in order of declaration, so m_clock has to stay above this one.
  RandomSource m_random{m_clock};
  testing::RecordingMessages m_messages;
  fs::path m_folder;
};

TEST_F(ListingWalkTest, EveryRenderingListsEverySubjectOnceAndClosesEachBlock) {
  struct Case {
    const char* name;
    std::function<std::string(const RandomList&, const ListingLayout&)> render;
    std::string blockEnd;
    std::string firstName;  // how group 1's name appears
  };
  // Gives the stream writers the signature of clipboardListingText, so one table can hold all
  // four. The inner lambda copies the function pointer because it outlives this call.
  const auto viaStream = [](void (*write)(std::ostream&, const RandomList&,
                                          const ListingLayout&)) {
    return [write](const RandomList& list, const ListingLayout& layout) {
      std::ostringstream out;
      write(out, list, layout);
      return out.str();
    };
  };
  // The line ends on both sides of the "=" run pin its exact length: 35 for text and clipboard, 26
  // for the window. HTML shows the name escaped, so it needs its own search text.
  const Case cases[] = {
      {"text", viaStream(writeTextListing), "\r\n" + std::string(35, '=') + "\r\n", ": A<B"},
      {"window", viaStream(writeWindowListing), "\r\n" + std::string(26, '=') + "\r\n", ": A<B"},
      {"html", viaStream(writeHtmlListing), "</tr></table>\r\n<hr>\r\n", ": <b>A&lt;B</b>"},
      {"clipboard", clipboardListingText, "\r\n" + std::string(35, '=') + "\r\n", ": A<B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.render(list(), ListingLayout::of(m_settings));
    // Starts at 1 to pass over the empty filler. The codes have a fixed width, so none is part of
    // another.
    for (size_t s = 1; s < m_codes.size(); ++s) EXPECT_EQ(countOf(text, m_codes[s]), 1u) << s;
    EXPECT_EQ(countOf(text, c.blockEnd), 2u);
    // Balanced fill: block of 4 gives 2 + 2, block of 3 gives group 1 twice.
    EXPECT_EQ(countOf(text, c.firstName), 4u);
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(countOf(text, "\n"), countOf(text, "\r\n"));
  }
}


}  // namespace
}  // namespace sortilex
