// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include "options/qt/OptionsDialog.h"
#include "tests/support/FakeServices.h"

namespace sortilex {
namespace {

class OptionsFocusTest : public ::testing::Test {
 protected:
  void open(BlockOptionKind stored) {
    settings.SampleSize = 60;
    settings.CodeLength = 3;
    settings.prBlockOption = stored;
    settings.prEqBlockSize = "6";
    dialog = std::make_unique<frmOptions>(state, settings, env.services, nullptr);
    dialog->run();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  testing::FakeServices env;
  RandomizationSettings settings;
  OptionsState state{settings};
  std::unique_ptr<frmOptions> dialog;
};

// The dialog opened with the focus on the tab strip, which shows no mark of it.
TEST_F(OptionsFocusTest, TheDialogOpensInTheSelectedBlockOption) {
  for (const auto [stored, name] : {std::pair{BlockOptionKind::OnlyOneBlock, "BlkOpt0"},
                                    std::pair{BlockOptionKind::EqualSize, "BlkOpt1"}}) {
    open(stored);
    EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QWidget*>(name)) << name;
    dialog->reject();
  }
}

/// How many pixels of the image have the colour.
int pixelsOf(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) ++count;
  return count;
}

// An option button's focus frame was a faint dotted line: it is a solid frame now.
TEST_F(OptionsFocusTest, AnOptionButtonWithTheFocusShowsASolidFrame) {
  open(BlockOptionKind::OnlyOneBlock);
  auto* button = dialog->findChild<QRadioButton*>("BlkOpt2");
  const QColor highlight = button->palette().color(QPalette::Highlight);
  dialog->findChild<QWidget*>("BlkOpt0")->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  const int without = pixelsOf(button->grab().toImage(), highlight);
  button->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(button->hasFocus());
  const QImage focused = button->grab().toImage();
  // A frame of 2 pixels around the caption: well over a hundred pixels for any caption.
  EXPECT_GT(pixelsOf(focused, highlight) - without, 100);
}

}  // namespace
}  // namespace sortilex
