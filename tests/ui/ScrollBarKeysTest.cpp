// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "options/qt/OptionsDialog.h"
#include "tests/support/FakeServices.h"
#include "tests/ui/MainWindowFixture.h"

namespace sortilex::testing {
namespace {

/// Presses each key on the bar from a middle value and checks where the value goes.
void checkKeys(QScrollBar* bar) {
  ASSERT_NE(bar, nullptr);
  const int mid = (bar->minimum() + bar->maximum()) / 2;
  struct Case {
    Qt::Key key;
    int expected;
  };
  const Case cases[] = {
      {Qt::Key_Right, mid + 1},
      {Qt::Key_Up, mid + 1},
      {Qt::Key_PageUp, mid + bar->pageStep()},
      {Qt::Key_Left, mid - 1},
      {Qt::Key_Down, mid - 1},
      {Qt::Key_PageDown, mid - bar->pageStep()},
      {Qt::Key_Home, bar->minimum()},
      {Qt::Key_End, bar->maximum()},
  };
  for (const Case& c : cases) {
    bar->setValue(mid);
    QTest::keyClick(bar, c.key);
    EXPECT_EQ(bar->value(), c.expected) << bar->objectName().toStdString() << " key " << c.key;
  }
  // The buttons' way agrees with the keys': the right arrow raises.
  bar->setValue(mid);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), mid + 1);
  EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus) << bar->objectName().toStdString();
}

using MainWindowScrollBarTest = MainWindowFixture;

TEST_F(MainWindowScrollBarTest, NumberOfGroupsKeysGoTheWayOfTheValue) {
  start();
  auto* bar = child<QScrollBar>("nogHsb");
  checkKeys(bar);
  bar->setValue(5);
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(child<QLabel>("nogLbl")->text(), "6");
  EXPECT_EQ(form->settings().NumberOfGroups, 6);
}

TEST(OptionsScrollBarTest, EveryBarOfTheOptionsDialogGoesTheWayOfItsValue) {
  FakeServices env;
  RandomizationSettings settings;
  settings.SampleSize = 20;
  OptionsState state{settings};
  frmOptions dialog(state, settings, env.services, nullptr);
  // The value bars; the Strata tab's lists and page scroll with bars of their own.
  QList<QScrollBar*> bars;
  for (QScrollBar* bar : dialog.findChildren<QScrollBar*>()) {
    if (!bar->objectName().isEmpty()) bars.push_back(bar);
  }
  EXPECT_EQ(bars.size(), 3);
  // Each bar is usable only while its tab is showing.
  const std::pair<const char*, int> barTabs[] = {{"LenHsb", 1}, {"ColHsb", 2}, {"hsbCellSp", 2}};
  for (const auto& [name, tab] : barTabs) {
    dialog.findChild<QTabBar*>("tbsOptions")->setCurrentIndex(tab);
    checkKeys(dialog.findChild<QScrollBar*>(name));
  }
  dialog.findChild<QScrollBar*>("ColHsb")->setValue(6);
  QTest::keyClick(dialog.findChild<QScrollBar*>("ColHsb"), Qt::Key_Right);
  EXPECT_EQ(settings.Columns, 7);
}

}  // namespace
}  // namespace sortilex::testing
