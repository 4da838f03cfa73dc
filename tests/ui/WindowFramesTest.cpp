// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "options/qt/OptionsDialog.h"
#include "output/qt/OutputFrm.h"
#include "tests/support/FakeServices.h"
#include "ui/AboutBox.h"
#include "uibase/DialogFrame.h"
#include "uibase/Twips.h"

namespace sortilex::testing {
namespace {

// Checks the frames, sizes and layout of the options, output and about dialogs, without a main
// window behind them. Each test builds its own Windows, so no size or window state carries over.
// Members are built in the order declared and destroyed in reverse, so the services and settings
// exist before the dialogs and outlast them. The sample size is set before the options dialog is
// made from the settings.
struct Windows {
  Windows() {
    settings.SampleSize = 60;
    options = std::make_unique<frmOptions>(state, settings, env.services, nullptr);
    output = std::make_unique<OutputFrm>(env.services, nullptr);
    about = std::make_unique<frmAbout>(env.services, nullptr);
  }
  FakeServices env;
  RandomizationSettings settings;
  OptionsState state{settings};
  std::unique_ptr<frmOptions> options;
  std::unique_ptr<OutputFrm> output;
  std::unique_ptr<frmAbout> about;
};

// Under a window manager the dialogs could be minimised, hiding the whole program. The options
// dialog grows (its Strata tab scrolls less) but never below its laid-out size.
TEST(WindowFramesTest, DialogsOfferNoMinimiseAndFixedOnesNoMaximise) {
  Windows w;
  const Qt::WindowFlags about = w.about->windowFlags();
  // CustomizeWindowHint turns off Qt's default title bar hints, so only the buttons named in the
  // flags are asked for.
  EXPECT_TRUE(about & Qt::CustomizeWindowHint);
  EXPECT_FALSE(about & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(about & Qt::WindowMaximizeButtonHint);
  // Equal minimum and maximum sizes are what setFixedSize leaves behind, so the about box cannot
  // be resized.
  EXPECT_EQ(w.about->minimumSize(), w.about->maximumSize());
  for (QWidget* sizable :
       {static_cast<QWidget*>(w.options.get()), static_cast<QWidget*>(w.output.get())}) {
    const Qt::WindowFlags f = sizable->windowFlags();
    EXPECT_TRUE(f & Qt::CustomizeWindowHint) << sizable->objectName().toStdString();
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint) << sizable->objectName().toStdString();
    EXPECT_TRUE(f & Qt::WindowMaximizeButtonHint) << sizable->objectName().toStdString();
  }
  EXPECT_EQ(w.options->minimumSize(), twipsSize(4935, 4590));
  EXPECT_GT(w.options->maximumWidth(), w.options->minimumWidth());
  EXPECT_TRUE(w.options->isSizeGripEnabled());
}

TEST(WindowFramesTest, AMinimisedDialogComesBack) {
  Windows w;
  for (QWidget* dialog :
       {static_cast<QWidget*>(w.options.get()), static_cast<QWidget*>(w.output.get()),
        static_cast<QWidget*>(w.about.get())}) {
    dialog->show();
    dialog->setWindowState(Qt::WindowMinimized);
    // The second round of events gives a restore that is only queued during the first a chance to
    // run before the state is read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->windowState() & Qt::WindowMinimized) << dialog->objectName().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();
  }
}

// The Code tab's "Length" box showed no right border and its bar looked cut off.
TEST(WindowFramesTest, ValueBoxesAreClosedAndFitTheirPanels) {
  Windows w;
  for (const char* name : {"LenLbl", "ColLbl", "lblCellSp"}) {
    auto* box = w.options->findChild<QLabel*>(name);
    // Fatal, as the pointer is used on the next lines; the name tells which box is missing.
    ASSERT_NE(box, nullptr) << name;
    EXPECT_EQ(box->frameShape(), QFrame::Box) << name;
    EXPECT_EQ(box->frameShadow(), QFrame::Plain) << name;
  }
  for (const char* name : {"LenLbl", "LenHsb", "ColLbl", "ColHsb", "lblCellSp", "hsbCellSp"}) {
    auto* control = w.options->findChild<QWidget*>(name);
    QWidget* parent = control->parentWidget();
    // A widget's geometry is in its parent's coordinates, and the parent's rect starts at 0,0 in
    // the same system, so the two compare directly.
    EXPECT_TRUE(parent->rect().contains(control->geometry())) << name;
  }
}

}  // namespace
}  // namespace sortilex::testing
