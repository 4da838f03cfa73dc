#pragma once

#include <functional>
#include <string>

#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "generation/Generation.h"
#include "output/Listings.h"
#include "uibase/PlatformServices.h"

class QDialog;
class QWidget;

namespace sortilex {

inline constexpr const char* kMsgCopiedToClipboard = "Data were copied into clipboard successfuly!";
inline constexpr const char* kListingFilter = "htm file (*.htm)|*.htm|Text file (*.txt)|*.txt";
/// The save dialog of Output > To File offers the CSV listing as a third file type.
inline constexpr const char* kListingSaveFilter =
    "htm file (*.htm)|*.htm|Text file (*.txt)|*.txt|CSV File (*.csv)|*.csv";

/// Where a generated list goes: a file opened in its associated program, the output window or
/// the clipboard; and the View command that shows an earlier list file.
class OutputDestinations : public ListingDestination {
 public:
  OutputDestinations(RandomizationSettings& settings, PlatformServices& services,
                     FileDialogState& cmDialog, QWidget* mainWindow);

  /// Sends the list to the destination of the Output menu; true when it was delivered whole.
  bool deliver(ListingJob job) override;
  /// The HTML or text file of the last delivery to a file.
  std::optional<ListingFile> writtenFile() const override { return m_written; }
  /// Opens that file in its associated program, once its record is beside it.
  void finish() override;

  // Each returns true when the whole list was delivered, false after a cancel; errors of the
  // walk and the writers are raised to the generation, which reports them.
  bool OutputToFile(ListingJob job);
  bool OutputToWindow(ListingJob job);
  bool OutputToClipBoard(ListingJob job);

  void DisplayRandomFile();
  /// Asks for an existing list file; empty when the user cancelled.
  std::string GetRandomFileName();

 private:
  bool isHelpPage(const std::string& path) const;
  std::string temporaryWindowFilePath();

  RandomizationSettings& m_settings;
  PlatformServices& m_services;
  FileDialogState& m_cmDialog;
  QWidget* m_mainWindow;
  AlphaNumTable m_alphaNumChars;
  std::optional<ListingFile> m_written;
};

}  // namespace sortilex
