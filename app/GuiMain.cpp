// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "ui/AppIcon.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatformServices.h"
#include "uibase/RecordSigning.h"
#include "util/StaleFiles.h"

namespace {

constexpr const char* kUsage =
    "Usage: sortilex [SETTINGS.stg]\n"
    "Opens the window that makes random allocation lists; a settings file named here is read\n"
    "after the start-up settings file. Qt's own options (such as -platform NAME) apply.\n"
    "\n"
    "  -h, --help    this text\n"
    "  --version     the program's version\n"
    "\n"
    "Without a display, use sortilex-cli (sortilex-cli --help).\n";

/// --help and --version answer before Qt looks for a display, so they work without one.
bool answeredWithoutWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "sortilex " << SORTILEX_VERSION << "\n";
      return true;
    }
  }
  return false;
}

/// The settings file named on the command line once QApplication has taken Qt's own options
/// out of argv, if any.
std::string settingsFileArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return i + 1 < argc ? argv[i + 1] : std::string();
    if (argv[i][0] != '-') return argv[i];
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (answeredWithoutWindow(argc, argv)) return 0;
  QApplication app(argc, argv);
  QApplication::setApplicationName("sortilex");
  QApplication::setApplicationVersion(SORTILEX_VERSION);
  // Ties the window to the installed desktop entry (its icon and name on Wayland).
  QGuiApplication::setDesktopFileName(SORTILEX_APP_ID);
  QApplication::setWindowIcon(sortilex::sortilexIcon());

  sortilex::QtMessageService messages;
  sortilex::QtFileDialogService fileDialogs;
  sortilex::QtShellService shell(messages);
  sortilex::QtClipboardService clipboard(messages);
  sortilex::QtSysInfoService sysInfo(messages);
  sortilex::QtWindowService windows;
  sortilex::SystemClock clock;
  sortilex::RandomSource random(clock);
  random.setSeed(sortilex::RandomSource::entropySeed());
  sortilex::QtPassphraseService passphrases;
  const sortilex::AppFolders folders = sortilex::qtAppFolders();
  sortilex::RecordSigning signing(folders.signingPath, passphrases, messages);
  sortilex::PlatformServices services{messages, fileDialogs, shell,   clipboard, sysInfo,
                                      windows,  random,      signing, folders};
  // An output window's temporary file outlives a program that was killed while showing it.
  sortilex::removeStaleWindowFiles(services.folders.dataFolder);

  sortilex::Form1 window(services);
  window.Form_Load();
  // A settings file named on the command line, as a file manager opens one.
  const std::string file = settingsFileArgument(argc, argv);
  if (!file.empty()) window.openSettingsFile(file, false);
  return app.exec();
}
