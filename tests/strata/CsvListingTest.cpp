// SPDX-License-Identifier: GPL-3.0-or-later
#include "strata/CsvListing.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/strata/StrataWalk.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

using testing::plainCsvRows;
using testing::strataList;
using testing::walkSettings;

TEST(CsvField, QuotesOnlyWhatMustBeQuoted) {
  struct Case {
    std::string field;
    std::string field110;  // appendCsvField in the form of 1.1.0
    std::string text;      // appendCsvText
  };
  const Case cases[] = {
      {"Placebo", "Placebo", "Placebo"},
      {"", "", ""},
      {"Drug, \"new\"", "\"Drug, \"\"new\"\"\"", "\"Drug, \"\"new\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\"", "\"two\r\nlines\""},
      {"lf\n", "\"lf\n\"", "\"lf\n\""},
      {"semi;colon 'x'", "semi;colon 'x'", "semi;colon 'x'"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 passes
      {"tab\tinside", "tab\tinside", "\"tab\tinside\""},
      // Texts a spreadsheet would read as a formula or a number get a leading quote.
      {"=1+2", "=1+2", "'=1+2"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
       "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+41", "+41", "'+41"},
      {"-1", "-1", "'-1"},
      {"@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "\t=1", "\"'\t=1\""},
      {"\rx", "\"\rx\"", "\"'\rx\""},
      {std::string("\0x", 2), std::string("\0x", 2), std::string("'\0x", 3)},
      {"a=b+c", "a=b+c", "a=b+c"},  // only the first character counts
      {"'=x", "'=x", "'=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string field, old, text, oldText;
    appendCsvField(field, c.field);
    appendCsvField(old, c.field, CsvForm::Release110);
    appendCsvText(text, c.field);
    appendCsvText(oldText, c.field, CsvForm::Release110);
    // Fields that are no names are quoted as RFC 4180 asks, never given the leading quote.
    EXPECT_EQ(field, c.field.find('\t') != std::string::npos ? "\"" + c.field + "\"" : c.field110);
    EXPECT_EQ(old, c.field110);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(oldText, c.field110);
  }
  EXPECT_EQ(csvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

// Factor, level and group names that start like formulas, in both forms: the current one guards
// every one of them, the 1.1.0 one is kept byte for byte for its records.
TEST(CsvListing, NamesThatStartLikeFormulasAreGuarded) {
  RandomList list;
  list.groupNames = {"=HYPERLINK(\"http://x\",\"a\")", "+41"};
  list.codes = {"", "001", "002"};
  list.strata = {ListStratum{"", {0}}, ListStratum{"", {1}}};
  list.blocks = {ListBlock{0, 1, 1, {2}, {}}, ListBlock{1, 1, 2, {1}, {}}};
  const Stratification strata{{StratumFactor{"@site", "", false, {{"-A", ""}, {"\tB", ""}}}}};
  std::ostringstream guarded, old;
  writeCsvListing(guarded, list, strata);
  writeCsvListing(old, list, strata, CsvForm::Release110);
  EXPECT_EQ(guarded.str(),
            "stratum,'@site,block,block_size,position,subject,code,group_number,group\r\n"
            "1,'-A,1,1,1,1,001,2,'+41\r\n"
            "2,\"'\tB\",1,1,1,2,002,1,\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\"\r\n");
  EXPECT_EQ(old.str(),
            "stratum,@site,block,block_size,position,subject,code,group_number,group\r\n"
            "1,-A,1,1,1,1,001,2,+41\r\n"
            "2,\tB,1,1,1,2,002,1,\"=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\"\r\n");
}

// A list of two blocks, names that need quotes: the rows come in list order, CR LF, no byte
// order mark; a repeated name is one group number.
TEST(CsvListing, WritesTheHeaderAndOneRowPerSubjectInListOrder) {
  RandomList list;
  list.groupNames = {"Drug, \"new\"", "Drug, \"new\"", "Placebo"};
  list.codes = {"", "001", "002", "003", "004", "005"};
  list.blocks = {ListBlock{0, 1, 1, {2, 3, 3}, {}}, ListBlock{0, 2, 4, {3, 1}, {}}};
  std::ostringstream out;
  writeCsvListing(out, list, Stratification{});
  EXPECT_EQ(out.str(),
            "block,block_size,position,subject,code,group_number,group\r\n"
            "1,3,1,1,001,1,\"Drug, \"\"new\"\"\"\r\n"
            "1,3,2,2,002,2,Placebo\r\n"
            "1,3,3,3,003,2,Placebo\r\n"
            "2,2,1,4,004,2,Placebo\r\n"
            "2,2,2,5,005,1,\"Drug, \"\"new\"\"\"\r\n");
}

TEST(CsvListing, RefusesAListThatIsNotOneOfItsGroups) {
  RandomList list;
  list.groupNames = {"A", "B"};
  list.codes = {"", "001", "002"};
  for (const std::vector<int16_t>& groups : {std::vector<int16_t>{1, 3}, {0, 1}}) {
    list.blocks = {ListBlock{0, 1, 1, groups, {}}};
    std::ostringstream out;
    EXPECT_THROW(writeCsvListing(out, list, Stratification{}), SortilexError);
  }
}

// A real walk of two strata in three columns (blocks of 4 and 6 leave blank cells).
TEST(CsvListing, StratifiedListHasStratumAndFactorColumns) {
  RandomizationSettings settings = walkSettings({"A", "A", "B"}, {6, 3, 9}, 3);
  const Stratification strata{
      {StratumFactor{"Site, main", "", false, {{"North", ""}, {"South", ""}}},
       StratumFactor{"Sex", "", false, {{"F", ""}, {"M", ""}}}}};
  std::ostringstream out;
  writeCsvListing(out, strataList(settings, strata, 42), strata);
  const std::string text = out.str();
  const std::string header =
      "stratum,\"Site, main\",Sex,block,block_size,position,subject,code,group_number,group\r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  const auto rows = plainCsvRows(text.substr(header.size()));
  ASSERT_EQ(rows.size(), 4u * 18u);
  const char* levels[4][2] = {{"North", "F"}, {"North", "M"}, {"South", "F"}, {"South", "M"}};
  const int sizes[] = {6, 3, 9};
  std::map<std::string, int> perBlock;
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    const std::vector<std::string>& row = rows[r];
    ASSERT_EQ(row.size(), 10u);
    const int stratum = static_cast<int>(r / 18) + 1;
    int within = static_cast<int>(r % 18);
    int block = 0;
    while (within >= sizes[block]) within -= sizes[block++];
    EXPECT_EQ(row[0], std::to_string(stratum));
    EXPECT_EQ(row[1], levels[stratum - 1][0]);
    EXPECT_EQ(row[2], levels[stratum - 1][1]);
    EXPECT_EQ(row[3], std::to_string(block + 1));  // restarts in every stratum
    EXPECT_EQ(row[4], std::to_string(sizes[block]));
    EXPECT_EQ(row[5], std::to_string(within + 1));
    EXPECT_EQ(row[6], std::to_string(r + 1));
    EXPECT_EQ(row[7], ZeroPad(std::to_string(r + 1), 3));  // codes in list order
    ASSERT_TRUE(row[9] == "A" || row[9] == "B") << row[9];
    EXPECT_EQ(row[8], row[9] == "A" ? "1" : "2");
    ++perBlock[row[0] + "/" + row[3] + "/" + row[8]];
  }
  // Rows A, A, B: every block holds A (group 1) twice as often as B (group 2).
  for (int stratum = 1; stratum <= 4; ++stratum) {
    for (int block = 0; block < 3; ++block) {
      const std::string key = std::to_string(stratum) + "/" + std::to_string(block + 1) + "/";
      EXPECT_EQ(perBlock[key + "1"], sizes[block] * 2 / 3) << key;
      EXPECT_EQ(perBlock[key + "2"], sizes[block] / 3) << key;
    }
  }
}

TEST(CsvListing, GroupNumbersFollowTheFirstOccurrenceOfEachName) {
  RandomizationSettings settings = walkSettings({"B", "A", "B", "C"}, {8}, 4);
  EXPECT_EQ(distinctGroupNames(settings), (std::vector<std::string>{"B", "A", "C"}));
  std::ostringstream out;
  writeCsvListing(out, strataList(settings, Stratification{}, 7), Stratification{});
  const auto rows = plainCsvRows(out.str());
  ASSERT_EQ(rows.size(), 9u);
  const std::map<std::string, std::string> number = {{"B", "1"}, {"A", "2"}, {"C", "3"}};
  std::map<std::string, int> counts;
  for (size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 7u);
    EXPECT_EQ(rows[r][5], number.at(rows[r][6])) << rows[r][6];
    ++counts[rows[r][6]];
  }
  EXPECT_EQ(counts, (std::map<std::string, int>{{"A", 2}, {"B", 4}, {"C", 2}}));
}

}  // namespace
}  // namespace sortilex
