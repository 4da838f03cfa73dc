// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTableWidget>
#include <filesystem>

#include "settings/SettingsFile.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/GroupNamesGrid.h"

namespace sortilex::testing {
namespace {

namespace fs = std::filesystem;

/// The values a settings file leaves in force, compared field by field.
void expectSameRecord(const RandomizationSettings& window, const RandomizationSettings& plain) {
  // These checks are not fatal, so one run reports each listed field that differs, not just the
  // first.
  EXPECT_EQ(window.NumberOfGroups, plain.NumberOfGroups);
  EXPECT_EQ(window.GroupNames, plain.GroupNames);
  EXPECT_EQ(window.SampleSize, plain.SampleSize);
  EXPECT_EQ(window.CodeAlphaNum, plain.CodeAlphaNum);
  EXPECT_EQ(window.CodeSeqRandom, plain.CodeSeqRandom);
  EXPECT_EQ(window.CodeLength, plain.CodeLength);
  EXPECT_EQ(window.prBlockOption, plain.prBlockOption);
  EXPECT_EQ(window.prEqBlockSize, plain.prEqBlockSize);
  EXPECT_EQ(window.prUnEqBlockSize, plain.prUnEqBlockSize);
  EXPECT_EQ(window.OutputOption, plain.OutputOption);
  EXPECT_EQ(window.SigLevel, plain.SigLevel);
}

using WindowModelTest = MainWindowFixture;

// Each file is read twice, once by the main window as its startup settings and once by SetSettings
// into a plain model. The records, the range flag, the messages and the text to be saved must then
// agree.
TEST_F(WindowModelTest, EveryFixtureReadsIntoTheWindowAsIntoThePlainModel) {
  std::vector<fs::path> files;
  for (const char* folder : {"settings", "cli"})
    for (const auto& entry : fs::directory_iterator(fs::path(SORTILEX_TEST_DATA) / folder))
      if (entry.path().extension() == ".stg") files.push_back(entry.path());
  // Keeps the test from passing with few or no files to compare.
  ASSERT_GT(files.size(), 10u);

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // The recorder is shared by all the files, so the messages of the one before are dropped
    // first.
    messages.shown.clear();
    // The copy must be in place before start(), and it replaces the file left by the previous
    // round.
    fs::copy_file(file, services.folders.startupSettingsPath(),
                  fs::copy_options::overwrite_existing);
    start();
    const std::vector<std::string> windowMessages = messages.texts();

    RandomizationSettings plainSettings;
    PlainSettingsModel plain(plainSettings);
    RecordingMessages plainMessages;
    sortilex::SetSettings(file.string(), false, plain, plainMessages);

    expectSameRecord(form->settings(), plainSettings);
    EXPECT_EQ(form->sampleSizeOutOfRange(), plain.sampleSizeOutOfRange());
    EXPECT_EQ(windowMessages, plainMessages.texts());
    EXPECT_EQ(settingsFileText(form->settingsValues()),
              settingsFileText(PlainSettingsModel::valuesOf(plainSettings)));
    // The grid shows the model's rows.
    auto* grid = child<QTableWidget>("GroupNameGrid");
    // Row 0 comes before the names, so three groups need four rows and row 1 shows GroupNames[0].
    // A wrong count stops the test before cells are read.
    ASSERT_EQ(grid->rowCount(), form->settings().NumberOfGroups + 1);
    for (int row = 1; row <= form->settings().NumberOfGroups; ++row) {
      EXPECT_EQ(form->groupNames().cellText(row, GroupNamesGrid::kNameColumn),
                form->settings().GroupNames[static_cast<size_t>(row - 1)]);
    }
    // Destroys this window before the next file is copied in and a new one started.
    form.reset();
  }
}

}  // namespace
}  // namespace sortilex::testing
