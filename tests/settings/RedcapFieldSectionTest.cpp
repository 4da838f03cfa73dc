// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsFile.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Checks the section that names a REDCap field: settingsFileText() must write it last and only
// when a field is given, and applySettingsText() must read it back or refuse it. The tests start
// from twoGroups(), whose text has no such section, and append kFieldSection or a variant of it.
SettingsFileValues twoGroups() {
  SettingsFileValues v;
  v.groupNames = {"A", "B"};
  v.sampleSize = 8;
  v.codeLength = 3;
  return v;
}

const std::string kFieldSection = "[REDCap randomisation field]\r\nrand_arm\r\n";

TEST(RedcapFieldSection, WrittenLastAndOnlyWhenAFieldIsGiven) {
  SettingsFileValues without = twoGroups();
  // A file without a report section reads back as reports on, so this choice puts an optional
  // section in front of the field section.
  without.writeReports = false;
  SettingsFileValues with = without;
  with.redcapField = "rand_arm";
  const std::string plain = settingsFileText(without);
  // Files without a field stay as they were; the section follows every other one.
  EXPECT_EQ(plain.find("REDCap randomisation"), std::string::npos);
  EXPECT_EQ(settingsFileText(with), plain + kFieldSection);

  with.strata.factors = {{"Site", "site", false, {{"Lyon", ""}, {"Paris", ""}}}};
  with.groupCodes = {"1", "2"};
  const std::string full = settingsFileText(with);
  // Without this check a shorter text would wrap the unsigned subtraction below, and substr()
  // would throw.
  ASSERT_GE(full.size(), kFieldSection.size());
  EXPECT_EQ(full.substr(full.size() - kFieldSection.size()), kFieldSection);

  RandomizationSettings read;
  // A value from before the read shows whether the reader sets the field or leaves it alone.
  read.RedcapField = "left_over";
  PlainSettingsModel model(read);
  applySettingsText(full, model);
  EXPECT_EQ(read.RedcapField, "rand_arm");
  EXPECT_EQ(read.GroupCodes, (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(read.WriteReports);
  // Writing what was read must give the same bytes again.
  EXPECT_EQ(settingsFileText(PlainSettingsModel::valuesOf(read)), full);
  // A file without the section has no field, as a new one would.
  applySettingsText(plain, model);
  EXPECT_EQ(read.RedcapField, "");
}

TEST(RedcapFieldSection, ReadsOnlyAREDCapFieldName) {
  const std::string base = settingsFileText(twoGroups());
  struct Case {
    const char* name;
    std::string text;
    std::string field;  // after reading; "!" when the reader refuses
  };
  // An empty value line means no field, but a header with no line after it is refused. The header
  // with a blank at its end is not recognised, so it counts as ordinary text and the field stays
  // empty.
  const Case cases[] = {
      {"a field", base + kFieldSection, "rand_arm"},
      {"an empty field line", base + "[REDCap randomisation field]\r\n\r\n", ""},
      {"LF line ends", base + "[REDCap randomisation field]\nrand\n", "rand"},
      {"upper-case letters", base + "[REDCap randomisation field]\r\nArm\r\n", "!"},
      {"a blank inside", base + "[REDCap randomisation field]\r\nrand arm\r\n", "!"},
      {"an escape", base + "[REDCap randomisation field]\r\narm\x1b[0m\r\n", "!"},
      {"101 characters", base + "[REDCap randomisation field]\r\n" + std::string(101, 'a'), "!"},
      {"the header alone", base + "[REDCap randomisation field]", "!"},
      {"a header not exactly ours", base + "[REDCap randomisation field] \r\narm\r\n", ""},
  };
  for (const Case& c : cases) {
    RandomizationSettings read;
    read.SigLevel = 0.2f;  // a file read whole sets 0.05
    PlainSettingsModel model(read);
    if (c.field == "!") {
      EXPECT_THROW(applySettingsText(c.text, model), SortilexError) << c.name;
      // The level is set late in a read, so 0.2 still standing shows that the refused read did not
      // complete.
      EXPECT_EQ(read.SigLevel, 0.2f) << c.name;
      continue;
    }
    EXPECT_NO_THROW(applySettingsText(c.text, model)) << c.name;
    EXPECT_EQ(read.RedcapField, c.field) << c.name;
  }
}

}  // namespace
}  // namespace sortilex
