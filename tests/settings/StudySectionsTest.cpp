// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "settings/SettingsFile.h"
#include "tests/robustness/SettingsText.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Appends optional sections to one common block of settings lines and checks how the study title
// and the blinding are read, refused and written. The helpers below build single sections, which
// the cases join in a chosen order. That order matters: seed, report, title and blinding follow
// one another, and a title after the blinding is an error. Reading starts from values that a file
// must replace, and the last test writes settings and reads them back.
const std::string kPartLines = testing::SettingsLines{}.text();
const std::string kReportOff = "[Report: 0-Off, 1-On]\r\n0\r\n";
const std::string kSeedSection =
    "[Seed: empty for a new seed every time]\r\n42\r\n[Record: 0-Off, 1-On]\r\n1\r\n";

std::string title(const std::string& text) { return "[Study title]\r\n" + text + "\r\n"; }
std::string blinding(const std::string& value) {
  return "[Blinding: 0-Off, 1-On]\r\n" + value + "\r\n";
}

RandomizationSettings readText(const std::string& text) {
  RandomizationSettings settings;
  settings.StudyTitle = "left over";  // what a file must replace
  settings.Blinded = true;
  PlainSettingsModel model(settings);
  applySettingsText(text, model);
  return settings;
}

TEST(StudySections, ReadWhereTheyMustStand) {
  struct Case {
    const char* name;
    std::string text;
    std::string title;
    bool blinded;
  };
  // A lone byte C9 before "t" is not valid UTF-8, so that text is decoded as Windows-1252 and
  // gives C3 89. The header with a blank after its bracket is not recognised: it raises no error,
  // and its title is not taken.
  const Case cases[] = {
      {"neither: no title, blinding off", kPartLines, "", false},
      {"a title", kPartLines + title("ZYX-42 trial"), "ZYX-42 trial", false},
      {"blinding on", kPartLines + blinding("1"), "", true},
      {"blinding off", kPartLines + blinding("0"), "", false},
      {"both after the seed and report sections",
       kPartLines + kSeedSection + kReportOff + title("Étude ü") + blinding("1"), "Étude ü", true},
      {"a title in Windows-1252", kPartLines + title("\xC9tude"), "\xC3\x89tude", false},
      {"an empty title line", kPartLines + title(""), "", false},
      {"a header that is not exactly ours", kPartLines + "[Study title] \r\nT\r\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RandomizationSettings read = readText(c.text);
    EXPECT_EQ(read.StudyTitle, c.title);
    EXPECT_EQ(read.Blinded, c.blinded);
    EXPECT_FLOAT_EQ(read.SigLevel, 0.05f);
  }
}

TEST(StudySections, RefusalsNameTheSection) {
  struct Case {
    std::string text;
    int number;
    std::string description;
  };
  // The blinding value has to be exactly 0 or 1: a blank before the 1 is refused, not trimmed. The
  // last two texts end at a header with no value line, which counts as the end of the file and not
  // as a wrong value.
  const Case cases[] = {
      {kPartLines + blinding("2"), kErrInvalidPropertyValue,
       "[Blinding: 0-Off, 1-On]: \"2\" is not a blinding choice (0 or 1)"},
      {kPartLines + blinding(""), kErrInvalidPropertyValue, "[Blinding: 0-Off, 1-On]"},
      {kPartLines + blinding(" 1"), kErrInvalidPropertyValue, "[Blinding: 0-Off, 1-On]"},
      {kPartLines + title("A\x1b[31m"), kErrInvalidPropertyValue,
       "[Study title]: \"A\\x1b[31m\" holds a control character (the study title)"},
      // Blinding before the title: the title stands out of its place.
      {kPartLines + blinding("1") + title("T"), kErrInvalidPropertyValue,
       "[Study title]: stands out of its place"},
      {kPartLines + "[Study title]\r\n", kErrInputPastEndOfFile, ""},
      {kPartLines + "[Blinding: 0-Off, 1-On]", kErrInputPastEndOfFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(kPartLines.size()));
    try {
      readText(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const SortilexError& e) {
      EXPECT_EQ(e.number(), c.number);
      // Looks for the text anywhere in the description, so a case may give the section header
      // alone.
      EXPECT_NE(e.description().find(c.description), std::string::npos) << e.description();
    }
  }
}

// A file without a title or blinding stays as it always was; with them, it reads back the same.
TEST(StudySections, WrittenOnlyWhenSetAndReadBack) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  applySettingsText(kPartLines, model);
  // Writing gives back the same bytes, so no optional section is added. The cases below go on from
  // these settings, which is why their expected text can begin with kPartLines.
  EXPECT_EQ(settingsFileText(PlainSettingsModel::valuesOf(settings)), kPartLines);

  struct Case {
    std::string title;
    bool blinded;
    bool reports;
    std::string tail;
  };
  const Case cases[] = {
      {"ZYX-42 ü", false, true, title("ZYX-42 ü")},
      {"", true, true, blinding("1")},
      {"T", true, false, kReportOff + title("T") + blinding("1")},
  };
  // Each case sets the three fields it depends on, so nothing carries over from the one before.
  // The report section is written when WriteReports is false and left out when it is true.
  for (const Case& c : cases) {
    settings.StudyTitle = c.title;
    settings.Blinded = c.blinded;
    settings.WriteReports = c.reports;
    const std::string text = settingsFileText(PlainSettingsModel::valuesOf(settings));
    EXPECT_EQ(text, kPartLines + c.tail);
    const RandomizationSettings read = readText(text);
    EXPECT_EQ(read.StudyTitle, c.title);
    EXPECT_EQ(read.Blinded, c.blinded);
    EXPECT_EQ(read.WriteReports, c.reports);
  }
  // The line break is refused while the text is built, before a file is involved.
  settings.StudyTitle = "two\r\nlines";
  try {
    settingsFileText(PlainSettingsModel::valuesOf(settings));
    ADD_FAILURE() << "written";
  } catch (const SortilexError& e) {
    EXPECT_EQ(e.number(), kErrInvalidPropertyValue);
  }
}

}  // namespace
}  // namespace sortilex
