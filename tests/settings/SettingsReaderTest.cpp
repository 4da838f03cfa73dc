// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "settings/SettingsFile.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

// Reads settings files and compares everything the model then holds with an expected Applied. The
// fixture fills the model with kBefore, readSettingsFile() applies a file to it, and applied()
// gathers the result. Most expected states are kBefore or kThreeArms with a few edits, so a read
// that stops half-way shows how far it came. The other tests cover an empty name, a device, the
// sample size text, and how the name rows follow the number of groups.
const std::string kDataDir = std::string(SORTILEX_TEST_DATA) + "/settings/";

/// Everything the reader can change, as the model holds it afterwards.
struct Applied {
  int16_t groups;
  std::vector<std::string> names;
  // Text and number are both kept because they can differ: " 60" and "60 subjects" stay as typed
  // while the number is 60.
  std::string sampleSizeText;
  int16_t sampleSize;
  AlphaNumKind alphaNum;
  SeqRandomKind seqRandom;
  int16_t codeLength;
  BlockOptionKind blockOption;
  std::string eqBlockSize;
  std::string unEqBlockSize;
  OutputKind output;
  float sigLevel;
  // Compares member by member, the level included, so 0.05f must match exactly and not just
  // nearly.
  bool operator==(const Applied&) const = default;
};

// GoogleTest finds this by the type's namespace and uses it to show an Applied when a comparison
// fails. It must stay in the same namespace as Applied. The enum values appear as numbers.
void PrintTo(const Applied& a, std::ostream* os) {
  *os << "{groups " << a.groups << ", names [";
  for (const auto& n : a.names) *os << '"' << n << "\" ";
  *os << "], sample \"" << a.sampleSizeText << "\"=" << a.sampleSize << ", codes "
      << int(a.alphaNum) << '/' << int(a.seqRandom) << '/' << a.codeLength << ", block "
      << int(a.blockOption) << " \"" << a.eqBlockSize << "\" \"" << a.unEqBlockSize << "\", output "
      << int(a.output) << ", level " << a.sigLevel << '}';
}

// Distinct from every file's values, so that what was not applied shows.
const Applied kBefore{2,
                      {"Old 1", "Old 2"},
                      "",
                      0,
                      AlphaNumKind::Mixed,
                      SeqRandomKind::Random,
                      9,
                      BlockOptionKind::RandomBlockSize,
                      "old eq",
                      "old uneq",
                      OutputKind::ToClipboard,
                      0.2f};

// The example file: three arms, 60 subjects, numeric sequential codes of 3, sizes 6,12.
const Applied kThreeArms{3,
                         {"Placebo", "Drug A", "Drug B"},
                         "60",
                         60,
                         AlphaNumKind::Numeric,
                         SeqRandomKind::Sequential,
                         3,
                         BlockOptionKind::RandomSizesOf,
                         "",
                         "6,12",
                         OutputKind::ToFile,
                         0.05f};

using Edit = void (*)(Applied&);
// Works on a copy, so the shared base stays unchanged. Edit is a plain function pointer, which
// means the lambdas passed here cannot capture anything.
Applied from(const Applied& base, Edit edit) {
  Applied a = base;
  edit(a);
  return a;
}

// A failed read after the names: the grown grid and the names applied, nothing else.
Applied namesOnly(Applied a) {
  a.groups = 3;
  a.names = kThreeArms.names;
  return a;
}

struct ReadCase {
  const char* file;
  int error;  // 0: success
  // Holds for a failed read as well: values applied before the error stay, nothing is rolled back.
  Applied expected;
};

// The failing files show the order in which values take effect: groups and names, sample size,
// code kind and order, code length, block values, output, and the level last. So
// code-kind-seven.stg keeps the new 60 but the old Mixed, and code-length-overflow.stg has new
// codes but the old length 9.
const ReadCase kReadCases[] = {
    {"three-arms.stg", 0, kThreeArms},
    {"half-groups.stg", 0,
     from(kThreeArms,
          [](Applied& a) {
            a.groups = 4, a.names = {"A", "B", "C", "D"};
          })},
    // The equal block size header is missing: every later line is read one place up.
    {"missing-header.stg", 0,
     from(kThreeArms,
          [](Applied& a) {
            // Header lines are skipped by position, whatever they say. Here the empty size line is
            // skipped as a header, the next header becomes the equal size, "6,12" is skipped in
            // turn, and "[Output Option]" lands in the unequal sizes.
            a.eqBlockSize =
                "[UnEqual Block Sizes: Enter sizes(comma delimmited "
                "and/or range]";
            a.unEqBlockSize = "[Output Option]";
            a.output = OutputKind::ToClipboard;
          })},
    {"short.stg", kErrInputPastEndOfFile, namesOnly(kBefore)},
    {"output-five.stg", kErrInvalidPropertyValue,
     from(kThreeArms,
          [](Applied& a) {
            // Only the refused output value and the level, which comes after it, keep their old
            // state.
            a.output = kBefore.output;
            a.sigLevel = kBefore.sigLevel;
          })},
    {"cp1252-name.stg", 0,
     from(kThreeArms,
          [](Applied& a) {
            // Names are held as UTF-8 whatever the file used: the accented e takes two bytes and
            // the euro sign three, where Windows-1252 has one byte for each.
            a.groups = 2, a.names = {"Caf\xC3\xA9", "\xE2\x82\xAC arm"};
          })},
    // The typographic apostrophe of a name typed in an older Windows program.
    {"cp1252-quote.stg", 0,
     from(kThreeArms,
          [](Applied& a) {
            a.groups = 2, a.names = {"Patient\xE2\x80\x99s arm", "Control"};
          })},
    // Lines after the output option play no part, not even in telling UTF-8 from the code page.
    {"utf8-names-cp1252-tail.stg", 0,
     from(kThreeArms,
          [](Applied& a) {
            a.groups = 2, a.names = {"Caf\xC3\xA9", "\xE2\x82\xAC arm"};
          })},
    {"cr-only.stg", 0, kThreeArms},
    {"lf-no-final-end.stg", 0, kThreeArms},
    {"groups-one.stg", kErrInvalidPropertyValue, kBefore},
    {"groups-seventeen.stg", kErrInvalidPropertyValue, kBefore},
    {"groups-zero.stg", kErrInvalidPropertyValue, kBefore},
    {"groups-abc.stg", kErrInvalidPropertyValue, kBefore},
    {"groups-overflow.stg", kErrOverflow, kBefore},
    {"blank-sixty.stg", 0, from(kThreeArms, [](Applied& a) { a.sampleSizeText = " 60"; })},
    {"sixty-subjects.stg", 0,
     from(kThreeArms, [](Applied& a) { a.sampleSizeText = "60 subjects"; })},
    {"empty-sample.stg", 0,
     from(kThreeArms, [](Applied& a) { a.sampleSizeText = "", a.sampleSize = 0; })},
    {"extra-lines.stg", 0, kThreeArms},
    {"code-kind-seven.stg", kErrInvalidPropertyValue,
     from(namesOnly(kBefore),
          [](Applied& a) {
            a.sampleSizeText = "60";
            a.sampleSize = 60;
          })},
    {"code-length-overflow.stg", kErrOverflow,
     from(namesOnly(kBefore),
          [](Applied& a) {
            a.sampleSizeText = "60";
            a.sampleSize = 60;
            a.alphaNum = AlphaNumKind::Numeric;
            a.seqRandom = SeqRandomKind::Sequential;
          })},
    {"does-not-exist.stg", kErrFileNotFound, kBefore},
    {"", kErrPathFileAccess, kBefore},  // the fixture folder itself
};

class SettingsReader : public ::testing::Test {
 protected:
  // Runs before each test and is called again for each file in the table. Groups and names go
  // straight into the settings, past the model's own handling of rows. The sample size goes
  // through the model, which keeps the text and derives the number from it.
  void SetUp() override {
    settings.NumberOfGroups = kBefore.groups;
    settings.GroupNames = kBefore.names;
    model.setSampleSizeText(kBefore.sampleSizeText);
    settings.CodeAlphaNum = kBefore.alphaNum;
    settings.CodeSeqRandom = kBefore.seqRandom;
    settings.CodeLength = kBefore.codeLength;
    settings.prBlockOption = kBefore.blockOption;
    settings.prEqBlockSize = kBefore.eqBlockSize;
    settings.prUnEqBlockSize = kBefore.unEqBlockSize;
    settings.OutputOption = kBefore.output;
    settings.SigLevel = kBefore.sigLevel;
  }

  Applied applied() const {
    // The values must follow the member order of Applied, since two neighbours of the same type
    // could be swapped without a compile error.
    return {settings.NumberOfGroups,  settings.GroupNames,    model.sampleSizeText(),
            settings.SampleSize,      settings.CodeAlphaNum,  settings.CodeSeqRandom,
            settings.CodeLength,      settings.prBlockOption, settings.prEqBlockSize,
            settings.prUnEqBlockSize, settings.OutputOption,  settings.SigLevel};
  }

  RandomizationSettings settings;
  // Must be declared after settings, because members are built in that order and the model works
  // on that object.
  PlainSettingsModel model{settings};
};

TEST_F(SettingsReader, AppliesEachFileUpToItsFirstFailingLine) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.file);
    // Without a new start, values from the file before would remain, and one that this file failed
    // to set could go unnoticed.
    SetUp();
    int error = 0;
    try {
      readSettingsFile(kDataDir + c.file, model);
    } catch (const SortilexError& e) {
      error = e.number();
      // The error carries the name of the command, not of the function called here.
      EXPECT_EQ(e.source(), "SetSettings");
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(applied(), c.expected);
  }
}

TEST_F(SettingsReader, EmptyFileNameChangesNothing) {
  // An empty name returns without an error. The empty entry in kReadCases is different: with
  // kDataDir in front it names a folder and is refused.
  readSettingsFile("", model);
  EXPECT_EQ(applied(), kBefore);
}

TEST_F(SettingsReader, ADeviceThatNeverEndsIsRefusedUnread) {
  // Chosen by mistake in the open dialog: only a regular file is read, so the read never starts.
  try {
    readSettingsFile("/dev/zero", model);
    FAIL() << "read without an error";
  } catch (const SortilexError& e) {
    EXPECT_EQ(e.number(), kErrPathFileAccess);
    EXPECT_EQ(e.description(), "Path/File access error (not a regular file)");
  }
  EXPECT_EQ(settings.SigLevel, kBefore.sigLevel);
}

TEST_F(SettingsReader, SixteenBitOverflowOfTheSampleSizeIsFlaggedNotRaised) {
  model.setSampleSizeText("40000");
  // 40000 is above 32767, the largest int16_t. The number becomes 0, and the flag tells this from
  // a text that really means 0.
  EXPECT_EQ(settings.SampleSize, 0);
  EXPECT_TRUE(model.sampleSizeOutOfRange());
  model.setSampleSizeText("12.5");
  EXPECT_EQ(settings.SampleSize, 12);
  // A value that fits clears the flag left by the one before.
  EXPECT_FALSE(model.sampleSizeOutOfRange());
}

/// Records the names as they stand when the reader puts in its first one.
class RecordingModel : public PlainSettingsModel {
 public:
  RecordingModel(RandomizationSettings& settings)
      : PlainSettingsModel(settings), m_settings(settings) {}
  void setGroupName(int16_t row, const std::string& name) override {
    // An empty list stands for "not recorded yet", so this works only while there are rows to
    // copy. The copy must come before the base call, or the first row would already show the new
    // name.
    if (namesBeforeFirstWrite.empty()) namesBeforeFirstWrite = m_settings.GroupNames;
    PlainSettingsModel::setGroupName(row, name);
  }
  std::vector<std::string> namesBeforeFirstWrite;

 private:
  // Refers to the caller's settings, which must outlive this model.
  RandomizationSettings& m_settings;
};

TEST(SettingsGroupRows, FiveGroupsWhileThreeShownGrowsWithDefaultNamesThenOverwrites) {
  RandomizationSettings settings;
  RecordingModel model(settings);
  model.setNumberOfGroups(3);
  // The empty name in the middle tests whether growing fills old rows too, not just the new ones.
  settings.GroupNames = {"Keep", "", "Old"};

  // Bare "[]" lines are enough as headers, since these are passed over by place.
  applySettingsText(
      "[]\r\n5\r\n[]\r\nA\r\nB\r\nC\r\nD\r\nE\r\n[]\r\n10\r\n[]\r\n0\r\n[]\r\n0\r\n[]\r\n3\r\n"
      "[]\r\n0\r\n[]\r\n\r\n[]\r\n\r\n[]\r\n0\r\n",
      model);

  // Growing from 3 to 5 keeps "Keep" and "Old", fills the empty second row with its default and
  // adds rows 4 and 5. The names from the file come only after that.
  const std::vector<std::string> grown = {"Keep", "Group 2", "Old", "Group 4", "Group 5"};
  EXPECT_EQ(model.namesBeforeFirstWrite, grown);
  EXPECT_EQ(settings.GroupNames, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(settings.NumberOfGroups, 5);
}

TEST(SettingsGroupRows, SurplusRowsGoAndComeBackWithDefaultNames) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  model.setNumberOfGroups(5);
  settings.GroupNames = {"A", "B", "C", "D", "E"};
  model.setNumberOfGroups(3);
  EXPECT_EQ(settings.GroupNames, (std::vector<std::string>{"A", "B", "C"}));
  model.setNumberOfGroups(5);
  // The names D and E are lost once their rows go; growing again does not bring them back.
  EXPECT_EQ(settings.GroupNames, (std::vector<std::string>{"A", "B", "C", "Group 4", "Group 5"}));
}

TEST(SettingsGroupRows, SameNumberOfGroupsKeepsEmptyNamesEmpty) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  model.setNumberOfGroups(2);
  // Default names come with a growing number of groups; setting the same number again leaves empty
  // rows as they are.
  EXPECT_EQ(settings.GroupNames, (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace sortilex
