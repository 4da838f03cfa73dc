// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "tests/ui/MainWindowFixture.h"
#include "ui/AboutBox.h"

namespace sortilex::testing {
namespace {

using AboutBoxTest = MainWindowFixture;

// Needs no fixture, as versionText works from three numbers alone. The multi-digit cases show that
// parts are neither padded nor cut: 10, 0, 305 gives "Version 10.0.305".
TEST(VersionTextTest, JoinsTheThreeNumbers) {
  struct Case {
    int major, minor, revision;
    const char* text;
  };
  const Case cases[] = {
      {1, 0, 0, "Version 1.0.0"}, {2, 3, 17, "Version 2.3.17"}, {10, 0, 305, "Version 10.0.305"}};
  for (const Case& c : cases) EXPECT_EQ(versionText(c.major, c.minor, c.revision), c.text);
}

TEST_F(AboutBoxTest, ShowsTitleAndVersionOfThisBuild) {
  frmAbout box(services, nullptr);
  EXPECT_EQ(box.windowTitle(), "About Sortilex");
  // Widgets are found by object name; after a rename findChild returns null and the test crashes
  // here.
  EXPECT_EQ(box.findChild<QLabel*>("lblTitle")->text(), "Sortilex");
  // Built from the version macros, so a new version number needs no edit here.
  EXPECT_EQ(box.findChild<QLabel*>("lblVersion")->text().toStdString(),
            versionText(SORTILEX_VERSION_MAJOR, SORTILEX_VERSION_MINOR, SORTILEX_VERSION_PATCH));
  // Sizes and positions are compared to the pixel, so a layout change must be repeated here.
  EXPECT_EQ(box.size(), QSize(382, 249));
  EXPECT_FALSE(box.findChild<QLabel*>("picIcon")->pixmap().isNull());
  EXPECT_EQ(box.findChild<QPushButton*>("cmdOK")->geometry(), QRect(283, 175, 84, 23));
  EXPECT_EQ(box.findChild<QPushButton*>("cmdSysInfo")->geometry(), QRect(284, 205, 83, 23));
  EXPECT_TRUE(box.findChild<QPushButton*>("cmdOK")->isDefault());
}

TEST_F(AboutBoxTest, SystemInfoButtonStartsTheProgramAndTheBoxStaysOpen) {
  frmAbout box(services, nullptr);
  // show() returns at once, unlike exec(), so the clicks below can follow in the same thread.
  box.show();
  QTest::mouseClick(box.findChild<QPushButton*>("cmdSysInfo"), Qt::LeftButton);
  EXPECT_EQ(sysInfo.starts, 1);
  EXPECT_TRUE(box.isVisible());
  QTest::mouseClick(box.findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);

  // Reopens the same box, since OK only hid it, to check that Escape closes it too.
  box.show();
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_FALSE(box.isVisible());
}

TEST_F(AboutBoxTest, HelpMenuOpensTheHelpPageAndTheAboutBox) {
  start();
  child<QAction>("mnuHelp0")->trigger();
  EXPECT_EQ(shell.opened, std::vector<std::string>{services.folders.helpPagePath});

  QString shownCaption;
  // Runs in place of the modal loop, so trigger() returns without a click. The caption stays empty
  // if no window is shown, which fails the last check.
  env.windows.onShow = [&](QDialog& box) { shownCaption = box.windowTitle(); };
  child<QAction>("mnuHelp2")->trigger();
  EXPECT_EQ(shownCaption, "About Sortilex");
}

}  // namespace
}  // namespace sortilex::testing
