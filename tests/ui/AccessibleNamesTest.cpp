// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "options/qt/OptionsDialog.h"
#include "output/qt/OutputFrm.h"
#include "tests/support/FakeServices.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/AboutBox.h"
#include "uibase/AccessibleNames.h"
#include "uibase/ProgressWindow.h"

namespace sortilex::testing {
namespace {

/// What a screen reader announces for every control the keyboard reaches in the window.
std::vector<std::string> unnamedControls(QWidget* window) {
  std::vector<std::string> unnamed;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!isAccessibleControl(w)) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
      unnamed.push_back(w->metaObject()->className() + std::string(" ") +
                        w->objectName().toStdString());
  }
  return unnamed;
}

using AccessibleNamesTest = MainWindowFixture;

TEST_F(AccessibleNamesTest, EveryControlOfEveryWindowHasAName) {
  start();
  EXPECT_EQ(unnamedControls(form.get()), std::vector<std::string>{});
  RandomizationSettings settings;
  settings.SampleSize = 20;
  OptionsState state{settings};
  frmOptions options(state, settings, services, form.get());
  EXPECT_EQ(unnamedControls(&options), std::vector<std::string>{});
  OutputFrm output(services, form.get());
  EXPECT_EQ(unnamedControls(&output), std::vector<std::string>{});
  frmAbout about(services, form.get());
  EXPECT_EQ(unnamedControls(&about), std::vector<std::string>{});
}

TEST_F(AccessibleNamesTest, NamesComeFromCaptionsLabelsAndToolTips) {
  start();
  const std::pair<const char*, const char*> names[] = {
      {"nogHsb", "Number of goups"},
      {"SampSizeTxt", "Sample Size"},
      {"GroupNameGrid", "Groups"},
      {"SaveExitChk", "Save settings on exit"},
      {"cmdGenerate", "Generate Random List"},
  };
  for (const auto& [name, expected] : names) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child<QWidget>(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text(QAccessible::Name), expected) << name;
  }
  RandomizationSettings settings;
  settings.SampleSize = 20;
  OptionsState state{settings};
  frmOptions options(state, settings, services, form.get());
  const std::pair<const char*, const char*> optionNames[] = {
      {"EqBlockSizeTxt", "Size of Equal Blocks"},
      {"LenHsb", "Length"},
      {"txtLevel", "Level of significance"},
      {"hsbCellSp", "Cell Spacing (Web Page Only)"},
      {"BlkOpt0", "Only one block"},
  };
  for (const auto& [name, expected] : optionNames) {
    QAccessibleInterface* a =
        QAccessible::queryAccessibleInterface(options.findChild<QWidget*>(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text(QAccessible::Name), expected) << name;
  }
}

// The tables of the Strata tab and the progress bar had no name, and the status line's name
// never changed, so a screen reader did not say the seed.
TEST_F(AccessibleNamesTest, TablesProgressBarAndSeedLineSayWhatTheyHold) {
  SettingsFileValues values = threeGroupValues();
  values.outputOption = OutputKind::ToFile;
  startWith(values);
  RandomizationSettings settings;
  settings.SampleSize = 20;
  OptionsState state{settings};
  frmOptions options(state, settings, services, form.get());
  ProgressWindow progress(form.get());
  const std::pair<QWidget*, const char*> names[] = {
      {options.findChild<QWidget*>("grdLevels"), "Levels of the factor"},
      {options.findChild<QWidget*>("grdGroupCodes"), "REDCap codes of the groups"},
      {progress.dialog().findChild<QProgressBar*>(), "Progress of the list"},
  };
  for (const auto& [widget, expected] : names) {
    ASSERT_NE(widget, nullptr) << expected;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(a, nullptr) << expected;
    EXPECT_EQ(a->text(QAccessible::Name), expected);
  }

  env.windows.onShow = [](QDialog& window) {
    if (window.objectName() == "frmOptions") window.findChild<QPushButton*>("cmdOK")->click();
  };
  fileDialogs.answers = {path("list.htm")};
  child<QPushButton>("cmdGenerate")->click();
  auto* seedLine = child<QLabel>("lblSeed");
  ASSERT_TRUE(seedLine->text().startsWith("Seed of the last list: ")) << messages.texts().size();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(seedLine);
  EXPECT_EQ(a->text(QAccessible::Name), seedLine->text());
  EXPECT_GT(a->text(QAccessible::Name).size(), QString("Seed of the last list: ").size());
}

}  // namespace
}  // namespace sortilex::testing
