// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "options/qt/OptionsDialog.h"
#include "tests/ui/MainWindowFixture.h"

namespace sortilex::testing {
namespace {

using MainWindowGrowTest = MainWindowFixture;

// The grid takes up all the growth while the Generate button keeps its size and only moves down,
// so the two must never overlap.
TEST_F(MainWindowGrowTest, EnlargingTheWindowGrowsTheNamesGridAndKeepsTheMinimum) {
  start();
  auto* grid = child<QTableWidget>("GroupNameGrid");
  auto* generate = child<QPushButton>("cmdGenerate");
  auto* client = child<QWidget>("client");
  const QRect grid0 = grid->geometry();
  const QRect generate0 = generate->geometry();
  form->resize(form->width() + 300, form->height() + 150);
  QCoreApplication::processEvents();
  // Growth is measured from the client area's minimum size, at which the grid and button were
  // first recorded, so the test does not depend on the window gaining exactly 300 by 150.
  const int dw = client->width() - client->minimumWidth();
  const int dh = client->height() - client->minimumHeight();
  EXPECT_GT(dw, 0);
  EXPECT_GT(dh, 0);
  // Only the right and bottom edges move: a gain of 300 by 150 leaves the top left corner where it
  // was.
  EXPECT_EQ(grid->geometry(), grid0.adjusted(0, 0, dw, dh));
  EXPECT_EQ(generate->geometry(), generate0.translated(0, dh));
  EXPECT_FALSE(grid->geometry().intersects(generate->geometry()));
  // It never shrinks below its laid-out size.
  form->resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(client->width(), client->minimumWidth());
  // Back at its minimum, the client area must give the grid its exact first geometry, with no
  // drift from the enlarging.
  EXPECT_EQ(grid->geometry(), grid0);
}

// The options dialog had a fixed size: the Strata tab showed a third of its content at a time.
TEST(OptionsDialogGrowTest, EnlargingTheDialogGivesThePagesTheRoom) {
  FakeServices env;
  RandomizationSettings settings;
  settings.SampleSize = 60;
  OptionsState state{settings};
  frmOptions dialog(state, settings, env.services, nullptr);
  dialog.show();
  // The Strata page is brought to the front before its scroll area is measured, since a page not
  // yet shown may not have been laid out.
  dialog.selectTab(OptionsTab::Strata);
  QCoreApplication::processEvents();
  auto* ok = dialog.findChild<QPushButton*>("cmdOK");
  auto* scroll = dialog.findChild<QWidget*>("StrataScroll");
  ASSERT_NE(scroll, nullptr);
  const QRect ok0 = ok->geometry();
  const QSize scroll0 = scroll->size();
  dialog.resize(dialog.width() + 120, dialog.height() + 200);
  QCoreApplication::processEvents();
  // OK keeps its distance from the bottom right corner, while the scroll area absorbs the full 120
  // by 200.
  EXPECT_EQ(ok->geometry(), ok0.translated(120, 200));
  EXPECT_EQ(scroll->size(), scroll0 + QSize(120, 200));
  EXPECT_TRUE(dialog.rect().contains(ok->geometry()));
}

}  // namespace
}  // namespace sortilex::testing
