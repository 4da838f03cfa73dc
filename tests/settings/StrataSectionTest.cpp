// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsFile.h"
#include "tests/support/FileText.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Writes settings with strata factors and group codes as text, reads the text back, and damages
// single lines of it to check the refusals. The first two tests share these values: their text
// shows the order of the sections and is the sound base that the refusal cases alter. Reading goes
// through a PlainSettingsModel into a RandomizationSettings, where one can see what was applied
// before an error. The last test reads a stored file to check how its encoding is chosen.
SettingsFileValues stratifiedValues() {
  SettingsFileValues values;
  values.numberOfGroups = 3;
  // Three groups but two distinct names, so groupCodes below has two entries, the second of them
  // for Placebo.
  values.groupNames = {"Drug", "Drug", "Placebo"};
  values.sampleSize = 12;
  values.codeLength = 3;
  StratumFactor site{"Site", "", true, {{"Nord", "101"}, {"Süd", "102"}}};
  StratumFactor sex{"Sex", "sex", false, {{"F", ""}, {"M", "m"}}};
  values.strata.factors = {site, sex};
  values.groupCodes = {"", "P"};
  return values;
}

RandomizationSettings readBack(const std::string& text) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  applySettingsText(text, model);
  return settings;
}

TEST(StrataSectionTest, FactorsCodesAndGroupCodesReadBackAfterTheSeedSection) {
  const SettingsFileValues values = stratifiedValues();
  const std::string text = settingsFileText(values);
  // The seed section stands before the strata section even with its default values.
  const size_t seed = text.find("[Seed: empty for a new seed every time]\r\n\r\n");
  const size_t strata = text.find("[Strata: number of factors (0 - 8)]\r\n2\r\n");
  const size_t codes =
      text.find("[REDCap group codes: one line for each distinct group name]\r\n\r\nP\r\n");
  ASSERT_NE(seed, std::string::npos);
  ASSERT_NE(strata, std::string::npos);
  ASSERT_NE(codes, std::string::npos);
  EXPECT_LT(seed, strata);
  EXPECT_LT(strata, codes);
  EXPECT_EQ(text.size(), codes + std::string("[REDCap group codes: one line for each distinct "
                                             "group name]\r\n\r\nP\r\n")
                                     .size());
  const RandomizationSettings settings = readBack(text);
  EXPECT_EQ(settings.Strata, values.strata);
  EXPECT_EQ(settings.GroupCodes, (std::vector<std::string>{"", "P"}));
  EXPECT_FLOAT_EQ(settings.SigLevel, 0.05f);

  // Without factors or codes nothing is added: older files stay as they were.
  SettingsFileValues plain = values;
  plain.strata = {};
  plain.groupCodes = {"", ""};
  EXPECT_EQ(settingsFileText(plain).find("[Seed"), std::string::npos);
  EXPECT_FALSE(readBack(settingsFileText(plain)).Strata.stratified());
}

TEST(StrataSectionTest, AValueOutOfRangeIsRefusedAndNothingAfterItApplied) {
  const std::string good = settingsFileText(stratifiedValues());
  // Works on a copy of the sound text and changes the first match, so the searched text has to be
  // long enough to be unique: "2\r\n" alone would already hit the sample size 12. If nothing
  // matches, the check fails and replace then throws std::out_of_range.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Needed to place the cut of the last case. Six bytes past the first such header are just "Site"
  // with its CR LF, so the text ends before the REDCap field of factor 1 and reading runs out of
  // lines.
  const std::string factorHeader =
      "[Factor: name, REDCap field, data access group 0/1, number of levels (2 - 50), then name "
      "and code of each level]\r\n";
  struct Case {
    const char* name;
    std::string text;
    int number;
    std::string description;  // "" for the standard one
  };
  // Errors inside a factor also begin with the header of the strata section, not with the factor
  // header.
  const std::string strata = "[Strata: number of factors (0 - 8)]: ";
  // The counts lie just outside their limits: -1 and 9 for 0 to 8 factors, 1 and 51 for 2 to 50
  // levels. The messages number factors and levels from 1, so Sex is factor 2 and M its level 2.
  const Case cases[] = {
      {"nine factors", replaced("(0 - 8)]\r\n2\r\n", "(0 - 8)]\r\n9\r\n"), kErrInvalidPropertyValue,
       strata + "\"9\" is not a number of factors (0 to 8)"},
      {"minus one factor", replaced("(0 - 8)]\r\n2\r\n", "(0 - 8)]\r\n-1\r\n"),
       kErrInvalidPropertyValue, strata + "\"-1\" is not a number of factors (0 to 8)"},
      {"a mark of 2", replaced("Site\r\n\r\n1\r\n", "Site\r\n\r\n2\r\n"), kErrInvalidPropertyValue,
       strata + "\"2\" is not a data access group mark of factor 1 (0 or 1)"},
      {"one level", replaced("Sex\r\nsex\r\n0\r\n2\r\n", "Sex\r\nsex\r\n0\r\n1\r\n"),
       kErrInvalidPropertyValue, strata + "\"1\" is not a number of levels of factor 2 (2 to 50)"},
      {"51 levels", replaced("Sex\r\nsex\r\n0\r\n2\r\n", "Sex\r\nsex\r\n0\r\n51\r\n"),
       kErrInvalidPropertyValue, strata + "\"51\" is not a number of levels of factor 2 (2 to 50)"},
      {"a code with a blank", replaced("M\r\nm\r\n", "M\r\nm m\r\n"), kErrInvalidPropertyValue,
       strata + "\"m m\" is no whole number or short text (the code of level 2 of factor 2)"},
      {"an escape in a level name", replaced("M\r\nm\r\n", "M\x1b[2J\r\nm\r\n"),
       kErrInvalidPropertyValue,
       strata + "\"M\\x1b[2J\" holds a control character (the name of level 2 of factor 2)"},
      {"a group code with a bar", replaced("\r\nP\r\n", "\r\nP|Q\r\n"), kErrInvalidPropertyValue,
       "[REDCap group codes: one line for each distinct group name]: \"P|Q\" is no whole number "
       "or short text (the REDCap code of group 2)"},
      {"cut short", good.substr(0, good.find(factorHeader) + factorHeader.size() + 6),
       kErrInputPastEndOfFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RandomizationSettings settings;
    // A complete read would replace both values, so anything applied too early shows up below.
    // SigLevel keeps 0.2 even where the strata were applied: it gets its 0.05 only once the group
    // codes have passed.
    settings.SigLevel = 0.2f;
    settings.GroupCodes = {"kept"};
    PlainSettingsModel model(settings);
    try {
      applySettingsText(c.text, model);
      ADD_FAILURE() << "read without error";
    } catch (const SortilexError& error) {
      EXPECT_EQ(error.number(), c.number);
      if (!c.description.empty()) {
        EXPECT_EQ(error.description(), c.description);
      }
    }
    // The section that failed and all after it stay unapplied; a bad group code comes after
    // the whole strata section, which stays applied.
    EXPECT_EQ(settings.Strata.stratified(), std::string(c.name) == "a group code with a bar");
    EXPECT_EQ(settings.GroupCodes, std::vector<std::string>{"kept"});
    EXPECT_FLOAT_EQ(settings.SigLevel, 0.2f);
  }
}

TEST(StrataSectionTest, TheStrataLinesCountForTheChoiceOfTheEncoding) {
  // Valid UTF-8 up to the seed section, a Windows-1252 level name after it.
  const std::string file =
      testing::readFile(std::string(SORTILEX_TEST_DATA) + "/settings/strata-cp1252-level.stg");
  const RandomizationSettings settings = readBack(file);
  ASSERT_EQ(settings.Strata.factors.size(), 2u);
  // In Windows-1252 é is the single byte E9; here it must have become C3 A9. A choice made from
  // the lines before the strata alone would take the file for UTF-8 and leave that byte undecoded.
  EXPECT_EQ(settings.Strata.factors[1].levels[0].name, "F\xC3\xA9minin");
  // A comma does not split a name, as each level name has a line of its own.
  EXPECT_EQ(settings.Strata.factors[1].levels[1].name, "M,x");
  EXPECT_EQ(settings.GroupCodes, (std::vector<std::string>{"P", "", "7"}));
}

}  // namespace
}  // namespace sortilex
