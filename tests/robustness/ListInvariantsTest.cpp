// SPDX-License-Identifier: GPL-3.0-or-later
// Invariants of generated lists over a few hundred seeded settings drawn across the whole option
// space: what every block holds, where every code goes, the runs test of every accepted block,
// and that every rendering reads back to the same allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/GenerationCheck.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "output/Listings.h"
#include "tests/robustness/BuildKind.h"
#include "tests/support/FakeOptionsView.h"
#include "tests/support/RecordingListing.h"
#include "tests/support/RecordingMessages.h"
#include "util/SortilexError.h"
#include "util/Utf8.h"

namespace sortilex {
namespace {

using testing::RecordingListing;
using Block = RecordingListing::Block;
using Cell = RecordingListing::Cell;

// What a reader of a listing sees: per block, the entries (code, name) in printing order.
using Allocation = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Text, window and clipboard renderings: entries "CODE: NAME" separated by blanks, every block
// closed by a line of "=". Group names here hold no blanks, so the tokens are unambiguous.
Allocation readPlainText(const std::string& text) {
  // The readers start with one open block; each line of "=" closes it and opens the next, so a
  // text of two blocks yields three elements and the empty third is dropped at the end.
  Allocation a(1);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line, '\n')) {
    // getline splits at "\n" only, so a line ending of "\r\n" leaves "\r" behind, and a line of
    // "=" would then no longer pass the test for a block's end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // find_first_not_of also returns npos for an empty line, so without the emptiness test every
    // blank line would close a block.
    if (!line.empty() && line.find_first_not_of('=') == std::string::npos) {
      a.emplace_back();
      continue;
    }
    std::istringstream tokens(line);
    std::string code;
    std::string name;
    while (tokens >> code) {
      if (code.back() != ':' || !(tokens >> name)) return {};  // not an entry: unreadable
      code.pop_back();
      a.back().emplace_back(code, name);
    }
  }
  a.pop_back();  // nothing follows the last block's line of "="
  return a;
}

// The clipboard text writes an entry wider than its cell whole and without padding, so entries
// can touch: read each one as a code of the known length, ": " and the longest known name.
Allocation readClipboard(const std::string& text, size_t codeLength,
                         const std::vector<std::string>& names) {
  // Entries may touch, as in "01: Drug02: Z" with code length 2: the code is cut by length, the
  // name matched against the known names, and the next search starts right behind the name.
  Allocation a(1);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.find_first_not_of('=') == std::string::npos) {
      a.emplace_back();
      continue;
    }
    size_t pos = 0;
    while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos) {
      const std::string code = line.substr(pos, codeLength);
      pos += codeLength;
      if (line.compare(pos, 2, ": ") != 0) return {};
      pos += 2;
      // The longest match wins. If both "Arm" and "Arm-9" were names, taking the shorter would
      // leave "-9" to be read as the start of the next code.
      const std::string* found = nullptr;
      for (const std::string& n : names) {
        if (line.compare(pos, n.size(), n) == 0 && (!found || n.size() > found->size())) found = &n;
      }
      if (!found) return {};
      a.back().emplace_back(code, *found);
      pos += found->size();
    }
  }
  a.pop_back();
  return a;
}

// Works in a single pass and does not look again at what it has written. The name "&amp;" is
// escaped as "&amp;amp;"; the first five characters become "&", the rest is copied, and "&amp;"
// comes back.
std::string htmlUnescape(const std::string& s) {
  static const std::map<std::string, char> kNamed = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t semi = s.find(';', i);
    // A "&" with no ";" anywhere after it is copied as it stands, as are ordinary characters,
    // including a ";" that closes no entity.
    if (s[i] != '&' || semi == std::string::npos) {
      out += s[i];
      continue;
    }
    const std::string entity = s.substr(i + 1, semi - i - 1);
    if (!entity.empty() && entity[0] == '#') {
      // Handles both numeric forms: "&#x27;" skips "#x" and reads 27 in base 16, "&#39;" skips "#"
      // and reads 39 in base 10, and both give the apostrophe.
      const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
      appendUtf8(out, static_cast<char32_t>(
                          std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10)));
    } else {
      // at() throws for a named entity that is not in the table, so an unexpected escape fails the
      // test instead of being dropped unnoticed.
      out += kNamed.at(entity);
    }
    i = semi;
  }
  return out;
}

Allocation readHtml(const std::string& html) {
  Allocation a;
  // Tables and cells are found in page order, so a cell belongs to the last table opened before
  // it. The lazy group stops at the nearest "</td>"; a greedy one would swallow the neighbouring
  // cells. "." matches no line break, so a cell's content has to stand on one line.
  static const std::regex kToken(R"(<table|<td>(.*?)</td>)");
  static const std::regex kEntry(R"((.*): <b>(.*)</b>)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kToken);
       it != std::sregex_iterator(); ++it) {
    const std::string whole = (*it)[0];
    if (whole == "<table") {
      // A block is opened only when its table starts, so unlike the text readers there is no
      // surplus block to remove at the end.
      a.emplace_back();
      continue;
    }
    const std::string content = (*it)[1];
    // The filler of a blank cell is no entry; passed on to the entry pattern it would make the
    // whole page count as unreadable.
    if (content == "&nbsp;") continue;
    std::smatch m;
    if (a.empty() || !std::regex_match(content, m, kEntry)) return {};
    // Unescaping comes after the match, so that a name such as "<i>" is still "&lt;i&gt;" while
    // the pattern looks for the real <b> tags.
    a.back().emplace_back(htmlUnescape(m[1]), htmlUnescape(m[2]));
  }
  return a;
}

// The code of subject s for sequential codes, worked out independently of the program.
std::string sequentialCode(AlphaNumKind kind, int s, int length) {
  // The subject number is written in the base of the alphabet, whose first character serves as
  // zero. With length 3, numeric subject 12 is "012", alphabetic subject 1 is "AAB" and subject 26
  // is "ABA".
  const std::string digits = kind == AlphaNumKind::Numeric ? "0123456789"
                             : kind == AlphaNumKind::Alpha ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                           : "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int base = static_cast<int>(digits.size());
  std::string code;
  for (int n = s; n > 0; n /= base)
    code.insert(code.begin(), digits[static_cast<size_t>(n % base)]);
  // Only shorter codes are padded. The difference is unsigned, so without the condition a code
  // longer than length would ask for a huge insertion.
  if (static_cast<int>(code.size()) < length) code.insert(0, length - code.size(), digits[0]);
  return code;
}

const std::string& alphabetOf(AlphaNumKind kind) {
  // kMixed is built from the other two strings, so it has to be defined after them. The strings
  // are static because the function returns a reference.
  static const std::string kAlpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string kNumeric = "0123456789";
  static const std::string kMixed = kNumeric + kAlpha;
  return kind == AlphaNumKind::Alpha ? kAlpha : kind == AlphaNumKind::Numeric ? kNumeric : kMixed;
}

// The runs test value of a block's group numbers in block order: the normal density at the
// standardised number of runs about the mean.
double runsTestValue(const std::vector<int>& groups) {
  double mean = 0;
  for (const int g : groups) mean += g;
  mean /= static_cast<double>(groups.size());
  // Group numbers and mean are compared as floats on both sides, here and when looking for a
  // change of side. A group equal to the mean counts as upper.
  const float fmean = static_cast<float>(mean);
  double c0 = 0;
  double c1 = 0;
  int runs = 1;
  for (size_t i = 0; i < groups.size(); ++i) {
    const bool one = static_cast<float>(groups[i]) >= fmean;
    (one ? c1 : c0) += 1;
    // A run ends where an entry lies on the other side of the mean from its predecessor. Groups 1,
    // 1, 2, 2 have mean 1.5 and two runs; 1, 2, 2, 1 have three.
    if (i > 0 && one != (static_cast<float>(groups[i - 1]) >= fmean)) ++runs;
  }
  const double n = c0 + c1;
  const double mu = 2 * c0 * c1 / n + 1;
  const double var = (2 * c0 * c1) * (2 * c0 * c1 - c0 - c1) / (n * n * (n - 1));
  const double z = (runs - mu) / std::sqrt(var);
  // The value peaks at about 0.3989 when the runs equal mu. Groups 1, 2, 2, 1 give mu 3 and reach
  // it; 1, 1, 2, 2 give z of about -1.22 and a value of about 0.188.
  return std::exp(-z * z / 2) * 0.398942280401433;
}

// Unique names without blanks, with characters that the HTML page must escape or encode.
const std::vector<std::string> kNamePool = {"Drug",
                                            "Placebo",
                                            "A&B",
                                            "<i>",
                                            "\"q\"",
                                            "it's",
                                            "\xC3\x9Cn\xC3\xAF",
                                            "\xE6\x97\xA5\xE6\x9C\xAC",
                                            "x>y",
                                            "Arm-9",
                                            "\xCE\xA9",
                                            "#1",
                                            "a;b",
                                            "&amp;",
                                            "Z",
                                            "\xF0\x9F\x92\x8A"};

struct Drawn {
  RandomizationSettings settings;
  // The text that SigLevel is parsed from. The options view is given this same text, so both stand
  // for one level.
  std::string level;
};

// All choices come from g in a fixed order, so adding, removing or moving a draw changes the later
// settings of every seed. The standard does not fix the results of shuffle and the distributions,
// so a seed may give other settings with another standard library.
Drawn drawSettings(std::mt19937& g) {
  const auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  Drawn d;
  RandomizationSettings& s = d.settings;
  // The upper limit equals the size of kNamePool. Going beyond it would make the resize below
  // append empty names, which the token readers cannot read.
  s.NumberOfGroups = static_cast<int16_t>(pick(2, 16));
  std::vector<std::string> names = kNamePool;
  std::shuffle(names.begin(), names.end(), g);
  names.resize(static_cast<size_t>(s.NumberOfGroups));
  s.GroupNames = names;
  // About one draw in twenty takes a large sample.
  s.SampleSize = static_cast<int16_t>(pick(0, 19) == 0 ? pick(300, 1200) : pick(1, 300));
  s.CodeAlphaNum = static_cast<AlphaNumKind>(pick(0, 2));
  s.CodeSeqRandom = static_cast<SeqRandomKind>(pick(0, 1));
  s.CodeLength = static_cast<int16_t>(pick(0, 10));
  s.prBlockOption = static_cast<BlockOptionKind>(pick(0, 3));
  const int G = s.NumberOfGroups;
  const int multiple = G * pick(1, 6);
  // One draw in ten is deliberately not a multiple of the group count: with 4 groups and a
  // multiple of 12 it gives "13". As there are at least two groups, adding 1 cannot reach another
  // multiple.
  s.prEqBlockSize = pick(0, 9) == 0 ? std::to_string(multiple + 1) : std::to_string(multiple);
  std::string sizes = std::to_string(multiple);
  for (int extra = pick(0, 3); extra > 0; --extra) {
    const int m = G * pick(1, 6);
    // Mixes the accepted spellings: a plain size, or a blank and a range with equal ends. Three
    // groups may give "6,9, 12-12".
    sizes +=
        pick(0, 1) ? "," + std::to_string(m) : ", " + std::to_string(m) + "-" + std::to_string(m);
  }
  s.prUnEqBlockSize = sizes;
  s.Columns = static_cast<int16_t>(pick(1, 10));
  s.CellSpacing = static_cast<int16_t>(pick(0, 5));
  s.TableBorder = pick(0, 1) == 1;
  s.PerformRuns = pick(0, 2) == 0;
  // Every level lies below 0.3989, the peak of runsTestValue; no block could exceed a level above
  // that.
  static const char* kLevels[] = {"0.01", "0.05", "0.1", "0.2", "0.3"};
  d.level = kLevels[pick(0, 4)];
  s.SigLevel = std::stof(d.level);
  return d;
}

void checkList(const RandomizationSettings& s, const SubjectCodes& codes,
               const std::vector<Block>& blocks) {
  const int G = s.NumberOfGroups;
  const int columns = s.Columns;
  // Schedule and codes are both read from index 1, hence the one extra element. These checks are
  // fatal because the loops below index by these sizes.
  ASSERT_EQ(blocks.size() + 1, s.Schedule.size());
  ASSERT_EQ(codes.size(), static_cast<size_t>(SumArr(s.Schedule)) + 1);

  std::set<std::string> seen;
  for (size_t s1 = 1; s1 < codes.size(); ++s1) {
    const std::string& code = codes[s1];
    EXPECT_EQ(code.size(), static_cast<size_t>(s.CodeLength)) << code;
    EXPECT_EQ(code.find_first_not_of(alphabetOf(s.CodeAlphaNum)), std::string::npos) << code;
    EXPECT_TRUE(seen.insert(code).second) << "duplicate code " << code;
    if (s.CodeSeqRandom == SeqRandomKind::Sequential) {
      EXPECT_EQ(code, sequentialCode(s.CodeAlphaNum, static_cast<int>(s1), s.CodeLength));
    }
  }

  // Counts the subjects of the earlier blocks. With sizes 4 and 6, the second block starts at
  // offset 4 and holds codes 5 to 10.
  int offset = 0;
  // The starting values lie outside what runsTestValue can return on either side, so the first
  // block replaces both.
  float minAccepted = 1.0f;
  float maxAccepted = 0.0f;
  for (size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b + 1));
    const Block& block = blocks[b];
    const int B = s.Schedule[b + 1];
    EXPECT_EQ(block.number, static_cast<int>(b + 1));
    EXPECT_TRUE(block.ended);
    EXPECT_EQ(block.endNumber, block.number);
    EXPECT_EQ(block.last, b + 1 == blocks.size());
    // Rounds the block up to full rows: 10 entries in 4 columns take 12 cells in 3 rows, two of
    // them blank.
    const int R = (B + columns - 1) / columns * columns;
    const int rows = R / columns;
    ASSERT_EQ(block.cells.size(), static_cast<size_t>(R));
    // A new row is reported only between rows, not after the last one.
    EXPECT_EQ(block.newRows, rows - 1);

    std::vector<int> groupOfEntry(static_cast<size_t>(B) + 1, 0);
    for (int k = 0; k < R; ++k) {
      const Cell& cell = block.cells[static_cast<size_t>(k)];
      EXPECT_EQ(cell.column, k % columns + 1);
      // Printing position k shows the block filled column by column.
      const int entry = (k % columns) * rows + k / columns + 1;
      // With 10 entries in 4 columns and 3 rows, the first row shows entries 1, 4, 7 and 10, and
      // position 7 would be entry 11, so it must be blank. The check is fatal because such an
      // entry would index past groupOfEntry.
      ASSERT_EQ(cell.blank, entry > B) << "position " << k;
      if (cell.blank) continue;
      EXPECT_EQ(cell.code, codes[static_cast<size_t>(offset + entry)]) << "entry " << entry;
      // Turns the name back into its group number by its place in GroupNames, which works only
      // because the names are unique.
      const auto name = std::find(s.GroupNames.begin(), s.GroupNames.end(), cell.name);
      ASSERT_NE(name, s.GroupNames.end()) << cell.name;
      groupOfEntry[static_cast<size_t>(entry)] = static_cast<int>(name - s.GroupNames.begin()) + 1;
    }
    for (int g = 1; g <= G; ++g) {
      const long count = std::count(groupOfEntry.begin() + 1, groupOfEntry.end(), g);
      // The groups share a block evenly and the lowest numbers take the remainder: 13 entries for
      // 4 groups are 4, 3, 3 and 3. These counts add up to B, so together they also show that no
      // entry was left at 0.
      EXPECT_EQ(count, B / G + (g <= B % G ? 1 : 0)) << "group " << g;
    }
    if (s.PerformRuns) {
      // Index 0 of groupOfEntry is unused and would distort the mean, so it is left out.
      const double p = runsTestValue({groupOfEntry.begin() + 1, groupOfEntry.end()});
      EXPECT_GT(p, s.SigLevel);
      minAccepted = std::min(minAccepted, static_cast<float>(p));
      maxAccepted = std::max(maxAccepted, static_cast<float>(p));
    }
    offset += B;
  }
  if (s.PerformRuns) {
    // The extremes reported with the list must match those recomputed here, up to rounding.
    EXPECT_NEAR(s.MinPValue, minAccepted, 1e-5);
    EXPECT_NEAR(s.MaxPValue, maxAccepted, 1e-5);
  }
}

TEST(ListInvariants, HoldForSeededSettingsAcrossTheOptionSpace) {
  const AlphaNumTable table = BuildAlphaNumChar();
  testing::RecordingMessages messages;
  std::map<std::string, int> outcomes;
  const int seeds = testing::kSanitizedBuild ? 60 : 300;
  for (int seed = 1; seed <= seeds; ++seed) {
    // A fresh generator for each seed keeps its settings independent of the seeds before it.
    std::mt19937 g(static_cast<uint32_t>(seed));
    Drawn d = drawSettings(g);
    RandomizationSettings& s = d.settings;
    SCOPED_TRACE(
        "seed " + std::to_string(seed) + ": G " + std::to_string(s.NumberOfGroups) + ", N " +
        std::to_string(s.SampleSize) + ", block option " +
        std::to_string(static_cast<int>(s.prBlockOption)) + " '" + s.prEqBlockSize + "' '" +
        s.prUnEqBlockSize + "', code " + std::to_string(static_cast<int>(s.CodeAlphaNum)) + "/" +
        std::to_string(static_cast<int>(s.CodeSeqRandom)) + "/" + std::to_string(s.CodeLength) +
        ", columns " + std::to_string(s.Columns) + ", runs " + (s.PerformRuns ? d.level : "off"));

    FixedClock clock(3600.25f);
    RandomSource random(clock);
    random.setSeed(static_cast<uint64_t>(seed));
    // Schedule is read from s after pressOK, so the test relies on the options working on s
    // itself.
    OptionsState options(s);
    options.takeSnapshot();
    options.fitCodeLengthForOpening();
    testing::FakeOptionsView view(d.level);
    if (!options.pressOK(view, messages, random)) {
      ++outcomes["options refused"];
      // Only the unused element 0 may remain. A fatal failure here ends the whole test, not just
      // this seed.
      ASSERT_EQ(s.Schedule.size(), 1u);  // a refusal leaves no blocks behind
      continue;
    }
    // Blocks are dealt whole, so the list may hold more places than the sample needs: blocks of 4
    // give 12 places for a sample of 10.
    ASSERT_GE(SumArr(s.Schedule), s.SampleSize);
    if (!CanGenerate(s, messages)) {
      ++outcomes["generation refused"];
      continue;
    }
    // Codes and list are given the same random source one after the other, so swapping the two
    // calls could change what a seed produces.
    const SubjectCodes codes = CreateCodeArr(s, random, table);

    // The list is made once; every rendering reads it, so all of them must show the
    // allocation that the recording walk of the same list saw.
    RandomList list;
    try {
      list = makeScheduleList(s, codes, random, messages);
    } catch (const SortilexError& e) {
      ADD_FAILURE() << "walk failed after the generation check: " << e.description();
      continue;
    }
    // checkList reads the extremes from s, so they must be copied over before it runs.
    s.MinPValue = list.minPValue;
    s.MaxPValue = list.maxPValue;
    RecordingListing recording;
    walkList(list, s.Columns, recording);
    ++outcomes["generated"];
    // A fatal failure inside checkList leaves only that function, so the renderings below are
    // still compared.
    checkList(s, codes, recording.blocks);

    // The recording has just been checked against the settings and now serves as the reference for
    // the four renderings.
    const Allocation expected = recording.entries();
    const ListingLayout layout = ListingLayout::of(s);
    std::ostringstream text, window, html;
    writeTextListing(text, list, layout);
    writeWindowListing(window, list, layout);
    writeHtmlListing(html, list, layout);
    const std::string clipboard = clipboardListingText(list, layout);
    EXPECT_EQ(readPlainText(text.str()), expected) << "text listing";
    EXPECT_EQ(readPlainText(window.str()), expected) << "window listing";
    EXPECT_EQ(readClipboard(clipboard, static_cast<size_t>(s.CodeLength), s.GroupNames), expected)
        << "clipboard text";
    EXPECT_EQ(readHtml(html.str()), expected) << "HTML page";
  }
  // The draw must reach generation often enough for the invariants to mean something.
  EXPECT_GE(outcomes["generated"], seeds / 2) << ::testing::PrintToString(outcomes);
  // Printed on success too, so a drift from generated to refused settings shows before it reaches
  // the limit above.
  std::cout << "outcomes: " << ::testing::PrintToString(outcomes) << "\n";
}

}  // namespace
}  // namespace sortilex
