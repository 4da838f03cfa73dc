#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "settings/SettingsFile.h"
#include "tests/ui/UiFakes.h"
#include "ui/MainWindow.h"

namespace sortilex::testing {

/// A main window over fake services, with its data folder in a scratch directory. start() runs
/// Form_Load, optionally after writing a start-up settings file.
class MainWindowFixture : public ::testing::Test {
 protected:
  MainWindowFixture() {
    services.folders.programFolder = m_dir.path().toStdString();
    services.folders.dataFolder = m_dir.path().toStdString();
    services.folders.helpPagePath = m_dir.filePath("randomization.htm").toStdString();
  }

  void start() {
    form = std::make_unique<Form1>(services);
    form->showOptionsDialog = [this] { ++optionsShown; };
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

  std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  /// Makes the window active so that focus changes are delivered at once.
  void activate() {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  QTemporaryDir m_dir;
  FakeMessages messages;
  FakeFileDialogs fileDialogs;
  FakeShell shell;
  FakeClipboard clipboard;
  FakeSysInfo sysInfo;
  FixedClock clock{100.0f};
  RandomSource random{clock};
  PlatformServices services{messages, fileDialogs, shell, clipboard, sysInfo, random, {}};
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
