// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QLineEdit>

#include "tests/ui/MainWindowFixture.h"

namespace sortilex::testing {
namespace {

using StartupDefaultsTest = MainWindowFixture;

// The shipped start-up file holds the program's starting values: a start from it looks exactly
// like a start without any, less the missing-file report.
TEST_F(StartupDefaultsTest, TheDefaultStartupFileHoldsTheStartingValues) {
  start();
  ASSERT_EQ(messages.shown.size(), 1u);  // no start-up file: the error report
  EXPECT_NE(messages.shown[0].text.find("53"), std::string::npos);
  const SettingsFileValues bare = form->settingsValues();
  const RandomizationSettings bareSettings = form->settings();
  form.reset();
  messages.shown.clear();

  ASSERT_TRUE(QFile::copy(SORTILEX_SOURCE_DIR "/resources/default.stg",
                          QString::fromStdString(services.folders.startupSettingsPath())));
  start();
  EXPECT_TRUE(messages.shown.empty());
  const SettingsFileValues v = form->settingsValues();
  EXPECT_EQ(settingsFileText(v), settingsFileText(bare));
  EXPECT_EQ(child<QLineEdit>("SampSizeTxt")->text(), "");
  EXPECT_EQ(form->settings().SigLevel, bareSettings.SigLevel);
  EXPECT_EQ(form->settings().Columns, bareSettings.Columns);
}

}  // namespace
}  // namespace sortilex::testing
