#include "output/qt/OutputDestinations.h"

#include <QDialog>
#include <filesystem>

#include "output/Listings.h"
#include "output/qt/OutputFrm.h"
#include "uibase/PointerShape.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

/// The same file whatever way the path is written: "./", "..", a symbolic link.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  if (ec) return false;
  return ca == cb;
}

}  // namespace

OutputDestinations::OutputDestinations(RandomizationSettings& settings, PlatformServices& services,
                                       FileDialogState& cmDialog, QWidget* mainWindow)
    : showOutputWindow([](QDialog& window) { window.exec(); }),
      m_settings(settings),
      m_services(services),
      m_cmDialog(cmDialog),
      m_mainWindow(mainWindow),
      m_alphaNumChars(BuildAlphaNumChar()) {}

bool OutputDestinations::isHelpPage(const std::string& path) const {
  const std::string& help = m_services.folders.helpPagePath;
  return !help.empty() && sameFile(path, help);
}

bool OutputDestinations::OutputToFile(const SubjectCodes& codes) {
  for (;;) {
    m_cmDialog.overwritePrompt = true;
    m_cmDialog.fileName = "output";
    m_cmDialog.title = "Save Random Allocation File As...";
    m_cmDialog.filter = kListingFilter;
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

    const ListingKind kind = listingKindForPath(path);
    if (kind == ListingKind::Refused) {
      m_services.messages.showMessage(kMsgOnlyHtmOrText);
      continue;
    }
    try {
      ListingJob job{m_settings, codes, m_services.random, m_services.messages};
      if (kind == ListingKind::Html) {
        GenerateHtm(path, job);
      } else {
        GenerateText(path, job);
      }
    } catch (const SortilexError& e) {
      m_services.messages.showErrorReport(e);
      return false;
    }
    m_services.shell.OpenInBrowser(path, m_mainWindow);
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

bool OutputDestinations::OutputToWindow(const SubjectCodes& codes) {
  std::string path;
  try {
    path = temporaryWindowFilePath();
    writeWindowFile(path, ListingJob{m_settings, codes, m_services.random, m_services.messages});
  } catch (const SortilexError& e) {
    m_services.messages.showErrorReport(e);
    return false;
  }
  OutputFrm window(m_services, m_mainWindow);
  window.setDeleteOnClose(true);
  window.loadFile(path);
  showOutputWindow(window);
  return true;
}

bool OutputDestinations::OutputToClipBoard(const SubjectCodes& codes) {
  std::string text;
  try {
    text =
        clipboardListingText(ListingJob{m_settings, codes, m_services.random, m_services.messages});
  } catch (const SortilexError& e) {
    m_services.messages.showErrorReport(e);
    return false;
  }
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
  showOutputWindow(window);
}

}  // namespace sortilex
