// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "settings/SettingsFile.h"
#include "tests/support/FakeServices.h"
#include "ui/MainWindow.h"

namespace sortilex::testing {

/// A main window over fake services, with its data folder in a scratch directory. start() runs
/// Form_Load, optionally after writing a start-up settings file.
class MainWindowFixture : public ::testing::Test {
 protected:
  MainWindowFixture() {
    // The options dialog is counted, not answered: it returns at once without OK or Cancel.
    env.windows.onShow = [this](QDialog& window) {
      if (window.objectName() == "frmOptions") ++optionsShown;
    };
  }

  void start() {
    form = std::make_unique<Form1>(services);
    form->Form_Load();
  }

  /// Starts with a start-up file holding these values (the remaining values are defaults).
  void startWith(const SettingsFileValues& values) {
    writeSettingsFile(services.folders.startupSettingsPath(), values);
    start();
  }

  template <class T>
  T* child(const char* name) const {
    T* widget = form->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  std::string path(const char* name) const { return env.path(name); }

  static std::string readFile(const std::string& path) { return testing::readFile(path); }

  /// Makes the window active so that focus changes are delivered at once.
  void activate() {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  FakeServices env{100.0f};
  RecordingMessages& messages = env.messages;
  FakeFileDialogs& fileDialogs = env.fileDialogs;
  FakeShell& shell = env.shell;
  FakeClipboard& clipboard = env.clipboard;
  FakeSysInfo& sysInfo = env.sysInfo;
  RandomSource& random = env.random;
  PlatformServices& services = env.services;
  std::unique_ptr<Form1> form;
  int optionsShown = 0;
};

/// Values of a typical three-group study.
inline SettingsFileValues threeGroupValues() {
  SettingsFileValues v;
  v.numberOfGroups = 3;
  v.groupNames = {"Placebo", " Drug A ", "Drug B"};
  v.sampleSize = 60;
  v.codeAlphaNum = AlphaNumKind::Numeric;
  v.codeSeqRandom = SeqRandomKind::Random;
  v.codeLength = 4;
  v.blockOption = BlockOptionKind::RandomSizesOf;
  v.eqBlockSize = "";
  v.unEqBlockSize = "6,12";
  v.outputOption = OutputKind::ToWindow;
  return v;
}

}  // namespace sortilex::testing
