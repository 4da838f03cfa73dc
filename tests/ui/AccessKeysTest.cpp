// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTabBar>
#include <map>

#include "options/qt/OptionsDialog.h"
#include "output/qt/OutputFrm.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/AboutBox.h"
#include "ui/VerifyDialog.h"
#include "uibase/Mnemonics.h"
#include "uibase/ProgressWindow.h"

namespace sortilex::testing {
namespace {

/// Access keys and the captions that carry them, among what can be reached at one moment.
using KeyMap = std::multimap<QChar, std::string>;

void addKey(KeyMap& keys, const QString& caption, const std::string& where) {
  const QChar key = mnemonicOf(caption);
  if (!key.isNull()) keys.emplace(key, where + " \"" + caption.toStdString() + "\"");
}

/// The keys of the window's captions in view: buttons, check boxes, labels that name a control,
/// frames and the tab strip's tabs.
KeyMap keysInView(QWidget* window) {
  KeyMap keys;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    const std::string name = w->objectName().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) addKey(keys, b->text(), name);
    if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) addKey(keys, l->text(), name);
    if (auto* g = qobject_cast<QGroupBox*>(w)) addKey(keys, g->title(), name);
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) addKey(keys, t->tabText(i), name + " tab");
  }
  return keys;
}

/// Every key that two captions share, named for the failure message.
std::vector<std::string> repeats(const KeyMap& keys, const std::string& context) {
  std::vector<std::string> clashes;
  for (auto it = keys.begin(); it != keys.end();) {
    const auto [first, last] = keys.equal_range(it->first);
    if (std::distance(first, last) > 1) {
      std::string line = context + ": Alt+" + QString(it->first).toStdString() + " for";
      for (auto k = first; k != last; ++k) line += " " + k->second;
      clashes.push_back(line);
    }
    it = last;
  }
  return clashes;
}

/// One open menu answers its items' letters; a submenu is a menu of its own.
void collectMenuRepeats(QMenu* menu, std::vector<std::string>& clashes) {
  KeyMap keys;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    addKey(keys, a->text(), a->objectName().toStdString());
    if (a->menu()) collectMenuRepeats(a->menu(), clashes);
  }
  const auto more = repeats(keys, "menu " + menu->title().toStdString());
  clashes.insert(clashes.end(), more.begin(), more.end());
}

using AccessKeysTest = MainWindowFixture;

// Alt+E went to the Seed tab instead of "Equal size", and toggled between "Save settings on exit"
// and "Copy Seed" in the main window: one letter must reach one control.
TEST_F(AccessKeysTest, NoLetterIsTakenTwiceAmongWhatIsReachableAtOnce) {
  SettingsFileValues values = threeGroupValues();
  startWith(values);
  // A recent file gives the File menu its submenu's items too.
  form->openSettingsFile(services.folders.startupSettingsPath(), false);
  std::vector<std::string> clashes;

  // The main window: its controls and the menu bar's titles answer Alt at the same time.
  KeyMap main = keysInView(form.get());
  for (QAction* top : form->menuBar()->actions()) {
    addKey(main, top->text(), "menu bar");
    collectMenuRepeats(top->menu(), clashes);
  }
  const auto mainClashes = repeats(main, "main window");
  clashes.insert(clashes.end(), mainClashes.begin(), mainClashes.end());

  // Each options tab with the tab strip and the dialog's buttons.
  RandomizationSettings settings;
  settings.SampleSize = 20;
  OptionsState state{settings};
  frmOptions options(state, settings, services, form.get());
  auto* tabs = options.findChild<QTabBar*>("tbsOptions");
  ASSERT_EQ(tabs->count(), 7);
  int tabsWalked = 0;
  for (int i = 0; i < tabs->count(); ++i) {
    options.selectTab(static_cast<OptionsTab>(i + 1));
    const KeyMap keys = keysInView(&options);
    // The page in view brings its own captions: at least one besides the strip and Apply.
    EXPECT_GT(keys.size(), static_cast<size_t>(tabs->count() + 1)) << i;
    const auto more = repeats(keys, "options tab " + tabs->tabText(i).toStdString());
    clashes.insert(clashes.end(), more.begin(), more.end());
    ++tabsWalked;
  }
  EXPECT_EQ(tabsWalked, 7);

  OutputFrm output(services, form.get());
  frmAbout about(services, form.get());
  ProgressWindow progress(form.get());
  frmVerify verify(path("list.htm"), services, form.get());
  for (QWidget* window :
       {static_cast<QWidget*>(&output), static_cast<QWidget*>(&about),
        static_cast<QWidget*>(&progress.dialog()), static_cast<QWidget*>(&verify)}) {
    const auto more = repeats(keysInView(window), window->objectName().toStdString());
    clashes.insert(clashes.end(), more.begin(), more.end());
  }
  EXPECT_EQ(clashes, std::vector<std::string>{});
}

// The walk itself finds a clash, so the test above cannot pass by looking at nothing.
TEST(AccessKeysWalk, FindsTwoCaptionsWithOneLetter) {
  QWidget window;
  QLabel label("&Equal size", &window);
  label.setBuddy(&window);
  QTabBar tabs(&window);
  tabs.addTab("S&eed");
  tabs.addTab("&Blocks");
  EXPECT_EQ(repeats(keysInView(&window), "w").size(), 1u);
}

}  // namespace
}  // namespace sortilex::testing
