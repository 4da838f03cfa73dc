// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "options/qt/OptionsDialog.h"
#include "options/qt/StrataPanel.h"
#include "tests/ui/MainWindowFixture.h"

namespace sortilex::testing {
namespace {

using RedcapFieldTest = MainWindowFixture;

// The export asked for a file name and showed the options before saying, without saying where,
// that the field was missing.
TEST_F(RedcapFieldTest, TheExportRefusesAMissingFieldFirstAndSaysWhereToEnterIt) {
  startWith(threeGroupValues());
  child<QAction>("mnuExportRedcap")->trigger();
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"please enter the REDCap randomisation "
                                                       "field on the Strata tab of the Options"});
  EXPECT_TRUE(fileDialogs.uses.empty());
  EXPECT_EQ(optionsShown, 0);
}

// The field typed on the Strata tab was lost at the next start.
TEST_F(RedcapFieldTest, TheFieldTypedOnTheStrataTabIsKeptWithTheSettings) {
  startWith(threeGroupValues());
  env.windows.onShow = [](QDialog& window) {
    auto& options = static_cast<frmOptions&>(window);
    options.strataPanel().randomisationFieldEdit()->setText("rand_arm");
    window.findChild<QPushButton*>("cmdOK")->click();
  };
  child<QAction>("mnuView1")->trigger();
  ASSERT_EQ(form->settings().RedcapField, "rand_arm");
  form->close();
  const std::string saved = readFile(services.folders.startupSettingsPath());
  EXPECT_NE(saved.find("[REDCap randomisation field]\r\nrand_arm\r\n"), std::string::npos);

  // The next start reads it back, and the export then goes on to ask for its file name.
  form.reset();
  messages.shown.clear();
  start();
  EXPECT_EQ(form->settings().RedcapField, "rand_arm");
  child<QAction>("mnuExportRedcap")->trigger();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(fileDialogs.uses.size(), 1u);
}

}  // namespace
}  // namespace sortilex::testing
