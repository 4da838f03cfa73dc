#include "ui/QtPlatformServices.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include "util/Lines.h"
#include "util/Paths.h"

namespace sortilex {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

void prepareDialog(QFileDialog& dlg, const FileDialogState& state) {
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  if (!state.title.empty()) dlg.setWindowTitle(qs(state.title));
  if (!state.filter.empty()) dlg.setNameFilter(qs(qtFilterFromPipes(state.filter)));
  if (!state.defaultExtension.empty()) dlg.setDefaultSuffix(qs(state.defaultExtension));
  if (!state.fileName.empty()) {
    QFileInfo info(qs(state.fileName));
    if (info.isAbsolute() || state.fileName.find('/') != std::string::npos)
      dlg.setDirectory(info.absolutePath());
    dlg.selectFile(info.fileName());
  }
}

std::optional<std::string> runDialog(QFileDialog& dlg, FileDialogState& state) {
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  state.fileName = files.front().toStdString();
  return state.fileName;
}

}  // namespace

void QtMessageService::showMessage(const std::string& text, const std::string& caption,
                                   MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  qs(caption), qs(text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

std::optional<std::string> QtFileDialogService::showOpen(FileDialogState& state, QWidget* parent) {
  QFileDialog dlg(parent);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name of a missing file is handed back: the command that reads it reports it.
  dlg.setFileMode(QFileDialog::AnyFile);
  prepareDialog(dlg, state);
  return runDialog(dlg, state);
}

std::optional<std::string> QtFileDialogService::showSave(FileDialogState& state, QWidget* parent) {
  QFileDialog dlg(parent);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !state.overwritePrompt);
  prepareDialog(dlg, state);
  return runDialog(dlg, state);
}

QtShellService::Opener QtShellService::desktopOpener() {
  return [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
  };
}

std::vector<std::string> QtShellService::defaultLaunchers() {
  return {"xdg-open", "kde-open5", "kde-open", "kfmclient", "gnome-open"};
}

bool QtShellService::launcherAvailable() const {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return true;  // the system shell itself opens files
#else
  // Sandboxed, the desktop portal opens files without a program of ours to find.
  if (qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("SNAP")) return true;
  for (const auto& name : m_launchers)
    if (!QStandardPaths::findExecutable(qs(name)).isEmpty()) return true;
  return false;
#endif
}

void QtShellService::OpenInBrowser(const std::string& path, QWidget* /*window*/) {
  if (!QFileInfo::exists(qs(path))) {
    m_messages.showMessage(kMsgBrowserNotFound, kCaptionBrowserNotFound, MessageIcon::Exclamation);
    return;
  }
  if (m_open(path)) return;
  // The desktop reports a missing handler and a failed start alike; with no program at all
  // that could open the file, its type has no associated program.
  if (!launcherAvailable())
    m_messages.showMessage(kMsgBrowserNotFound, kCaptionBrowserNotFound, MessageIcon::Exclamation);
  else
    m_messages.showMessage(kMsgWebPageNotOpened, kCaptionUrlFailed, MessageIcon::Exclamation);
}

bool QtClipboardService::CopyToClipboard(const std::string& text) {
  // setText replaces every format the clipboard held with the plain text.
  QGuiApplication::clipboard()->setText(qs(text));
  return true;
}

std::vector<std::string> QtSysInfoService::defaultCandidates() {
  return {"hardinfo", "gnome-system-monitor", "kinfocenter", "xfce4-taskmanager"};
}

void QtSysInfoService::StartSysInfo() {
  for (const auto& name : m_candidates) {
    const QString exe = QStandardPaths::findExecutable(qs(name));
    if (!exe.isEmpty() && QProcess::startDetached(exe, {})) return;
  }
  m_messages.showMessage(kMsgSysInfoUnavailable);
}

void QtWindowService::showModal(QDialog& window) { window.exec(); }

std::string qtFilterFromPipes(const std::string& filter) {
  const auto parts = splitAt(filter, '|');
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string desc(parts[i]);
    std::string pattern(parts[i + 1]);
    for (char& c : pattern)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    if (desc.find('(') != std::string::npos)
      out += desc;
    else
      out += desc + " (" + pattern + ")";
  }
  return out;
}

namespace {

bool folderWritable(const QString& dir) {
  QTemporaryFile probe(dir + QStringLiteral("/.sortilex-probe-XXXXXX"));
  return probe.open();
}

}  // namespace

AppFolders qtAppFolders() {
  AppFolders f;
  const QString program = QCoreApplication::applicationDirPath();
  f.programFolder = program.toStdString();
  if (folderWritable(program)) {
    f.dataFolder = f.programFolder;
  } else {
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(conf);
    f.dataFolder = conf.toStdString();
  }
  const std::vector<std::string> candidates = helpPageCandidates(f.programFolder);
  f.helpPagePath = candidates.back();
  for (const std::string& candidate : candidates) {
    const QFileInfo info(QString::fromStdString(candidate));
    if (info.exists()) {
      f.helpPagePath = info.canonicalFilePath().toStdString();
      break;
    }
  }
  return f;
}

}  // namespace sortilex
