#include "ui/GenerateCommand.h"

#include <QLocale>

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
      m_generation(model, options, services.messages, table) {}

void GenerateCommand::mnuSequence_Click(int index) {
  if (index != 2) return;
  BusyPointerScope busy;
  m_generation.run(*this, m_destinations);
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
