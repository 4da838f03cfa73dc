#include "ui/GenerateCommand.h"

#include <QLocale>

#include "generation/RedcapExport.h"
#include "options/qt/OptionsDialog.h"
#include "uibase/PointerShape.h"
#include "util/SortilexError.h"

namespace sortilex {

GenerateCommand::GenerateCommand(PlainSettingsModel& model, OptionsState& options,
                                 OutputDestinations& destinations, PlatformServices& services,
                                 const AlphaNumTable& table, QWidget* mainWindow,
                                 std::function<void()> focusSampleSize,
                                 std::function<void(uint64_t)> showListSeed,
                                 std::function<void(int16_t)> focusGroupRow,
                                 std::function<void(const std::string&)> reportWritten)
    : m_settings(model.settings()),
      m_destinations(destinations),
      m_services(services),
      m_mainWindow(mainWindow),
      m_focusSampleSize(std::move(focusSampleSize)),
      m_showListSeed(std::move(showListSeed)),
      m_focusGroupRow(std::move(focusGroupRow)),
      m_reportWritten(std::move(reportWritten)),
      m_model(model),
      m_options(options),
      m_table(table),
      m_generation(model, options, services.messages, table) {}

void GenerateCommand::mnuSequence_Click(int index) {
  if (index != 2) return;
  BusyPointerScope busy;
  m_generation.run(*this, m_destinations);
}

void GenerateCommand::exportRedcapTables() {
  FileDialogState dialog;
  dialog.title = "Export REDCap Tables As...";
  dialog.filter = "CSV File (*.csv)|*.csv";
  dialog.defaultExtension = "csv";
  dialog.fileName = "allocation";
  // The two tables' names differ from the one chosen, so there is nothing to ask about it.
  dialog.overwritePrompt = false;
  const auto chosen = m_services.fileDialogs.showSave(dialog, m_mainWindow);
  if (!chosen) return;
  BusyPointerScope busy;
  sortilex::exportRedcapTables(m_model, m_options, m_services.messages, m_table, *this,
                               redcapPrefixForPath(*chosen));
}

void GenerateCommand::sampleSizeRefused() {
  if (m_focusSampleSize) m_focusSampleSize();
}

bool GenerateCommand::reviewOptions(OptionsState& options, RandomSource& random) {
  frmOptions dialog(options, m_settings, m_services, random, m_mainWindow);
  return dialog.run();
}

void GenerateCommand::groupNameRefused(int16_t row) {
  if (m_focusGroupRow) m_focusGroupRow(row);
}

void GenerateCommand::reportWritten(const std::string& path) {
  if (m_reportWritten) m_reportWritten(path);
}

void GenerateCommand::listMade(uint64_t seed) {
  if (m_showListSeed) m_showListSeed(seed);
}

WalkProgress* GenerateCommand::progressFor(uint64_t work) {
  if (work <= m_slowWork) return nullptr;
  m_progress = std::make_unique<ProgressWindow>(m_mainWindow);
  return m_progress.get();
}

void GenerateCommand::walkEnded() { m_progress.reset(); }

std::string GenerateCommand::decimalPoint() const { return QLocale().decimalPoint().toStdString(); }

}  // namespace sortilex
