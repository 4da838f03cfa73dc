#include <QApplication>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "ui/AppIcon.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatformServices.h"
#include "util/StaleFiles.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("sortilex");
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
  sortilex::PlatformServices services{messages, fileDialogs, shell,  clipboard,
                                      sysInfo,  windows,     random, sortilex::qtAppFolders()};
  // An output window's temporary file outlives a program that was killed while showing it.
  sortilex::removeStaleWindowFiles(services.folders.dataFolder);

  sortilex::Form1 window(services);
  window.Form_Load();
  // A settings file named on the command line, as a file manager opens one.
  const QStringList args = QApplication::arguments();
  if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-')))
    window.openSettingsFile(args[1].toStdString(), false);
  return app.exec();
}
