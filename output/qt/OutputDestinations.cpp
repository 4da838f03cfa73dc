#include "output/qt/OutputDestinations.h"

#include <QDialog>
#include <filesystem>

#include "generation/ListingOutput.h"
#include "output/Listings.h"
#include "output/qt/OutputFrm.h"
#include "uibase/PointerShape.h"
#include "util/Paths.h"
#include "util/SortilexError.h"

namespace sortilex {
OutputDestinations::OutputDestinations(RandomizationSettings& settings, PlatformServices& services,
                                       FileDialogState& cmDialog, QWidget* mainWindow)
    : m_settings(settings),
      m_services(services),
      m_cmDialog(cmDialog),
      m_mainWindow(mainWindow),
      m_alphaNumChars(BuildAlphaNumChar()) {}

bool OutputDestinations::isHelpPage(const std::string& path) const {
  const std::string& help = m_services.folders.helpPagePath;
  return !help.empty() && sameFile(path, help);
}

bool OutputDestinations::deliver(ListingJob job) {
  m_written.reset();
  switch (m_settings.OutputOption) {
    case OutputKind::ToFile:
      return OutputToFile(job);
    case OutputKind::ToWindow:
      return OutputToWindow(job);
    case OutputKind::ToClipboard:
      return OutputToClipBoard(job);
  }
  return false;
}

bool OutputDestinations::OutputToFile(ListingJob job) {
  for (;;) {
    m_cmDialog.overwritePrompt = true;
    m_cmDialog.fileName = "output";
    m_cmDialog.title = "Save Random Allocation File As...";
    m_cmDialog.filter = kListingSaveFilter;
    showDefaultPointer();

    std::optional<std::string> chosen;
    for (;;) {
      chosen = m_services.fileDialogs.showSave(m_cmDialog, m_mainWindow);
      if (!chosen) return false;
      if (!isHelpPage(*chosen)) break;
      m_services.messages.showMessage(kMsgFileInUse);
      m_cmDialog.fileName = *chosen;
    }
    const std::string path = *chosen;
    showBusyPointer();

    const std::optional<ListingFormat> format = fileFormatForPath(path);
    if (!format) {
      m_services.messages.showMessage(kMsgOnlyHtmOrText);
      continue;
    }
    writeListingFileAs(*format, path, job);
    m_written = ListingFile{path, *format};
    return true;
  }
}

std::string OutputDestinations::temporaryWindowFilePath() {
  const std::filesystem::path folder(m_services.folders.dataFolder);
  for (;;) {
    std::string name;
    for (int i = 0; i < 8; ++i) name += m_alphaNumChars[RandomBetween(m_services.random, 0, 35)];
    const std::string path = (folder / (name + ".tmp")).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return path;
  }
}

void OutputDestinations::finish() {
  if (m_written) m_services.shell.OpenInBrowser(m_written->path, m_mainWindow);
}

bool OutputDestinations::OutputToWindow(ListingJob job) {
  const std::string path = temporaryWindowFilePath();
  writeListingFile(ListingFormat::Window, path, job);
  OutputFrm window(m_services, m_mainWindow);
  window.setDeleteOnClose(true);
  // A copy saved from the window gets the record and the report of this list.
  if (job.record) {
    window.setRecordInputs(*job.record, job.settings.WriteRecords, job.settings.WriteReports);
  }
  window.loadFile(path);
  m_services.windows.showModal(window);
  return true;
}

bool OutputDestinations::OutputToClipBoard(ListingJob job) {
  const std::string text = clipboardListingText(job);
  if (!m_services.clipboard.CopyToClipboard(text)) return false;
  m_services.messages.showMessage(kMsgCopiedToClipboard);
  return true;
}

std::string OutputDestinations::GetRandomFileName() {
  m_cmDialog.title = "Select the random file";
  m_cmDialog.filter = kListingFilter;
  const auto chosen = m_services.fileDialogs.showOpen(m_cmDialog, m_mainWindow);
  return chosen ? *chosen : std::string();
}

void OutputDestinations::DisplayRandomFile() {
  const std::string path = GetRandomFileName();
  if (path.empty()) return;
  if (listingKindForPath(path) == ListingKind::Html) {
    m_services.shell.OpenInBrowser(path, m_mainWindow);
    return;
  }
  OutputFrm window(m_services, m_mainWindow);
  window.setDeleteOnClose(false);
  window.loadFile(path);
  m_services.windows.showModal(window);
}

}  // namespace sortilex
