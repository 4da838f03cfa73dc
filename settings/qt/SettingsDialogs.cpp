// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/qt/SettingsDialogs.h"

namespace sortilex {

namespace {

// A name typed without an extension becomes a settings file; the shared dialog's own default
// extension (the listings') is put back afterwards, so the output commands keep theirs.
std::string askForSettingsFile(FileDialogState& cmDialog, FileDialogService& dialogs,
                               QWidget* parent, bool save) {
  cmDialog.fileName = kSettingsProposedName;
  cmDialog.title = save ? kSettingsSaveTitle : kSettingsOpenTitle;
  cmDialog.filter = kSettingsFilter;
  if (save) cmDialog.overwritePrompt = true;
  const std::string listingExtension = cmDialog.defaultExtension;
  cmDialog.defaultExtension = "stg";
  auto chosen = save ? dialogs.showSave(cmDialog, parent) : dialogs.showOpen(cmDialog, parent);
  cmDialog.defaultExtension = listingExtension;
  return chosen.value_or(std::string());
}

}  // namespace

std::string GetSettingsFile(FileDialogState& cmDialog, FileDialogService& dialogs,
                            QWidget* parent) {
  return askForSettingsFile(cmDialog, dialogs, parent, false);
}

std::string GetSaveAsFile(FileDialogState& cmDialog, FileDialogService& dialogs, QWidget* parent) {
  return askForSettingsFile(cmDialog, dialogs, parent, true);
}

}  // namespace sortilex
