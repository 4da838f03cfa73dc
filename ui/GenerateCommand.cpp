#include "ui/GenerateCommand.h"

#include <QLocale>
#include <cstdio>

#include "engine/GenerationCheck.h"
#include "options/qt/OptionsDialog.h"
#include "uibase/PointerShape.h"
#include "util/SortilexError.h"

namespace sortilex {

GenerateCommand::GenerateCommand(RandomizationSettings& settings, OptionsState& options,
                                 OutputDestinations& destinations, PlatformServices& services,
                                 const AlphaNumTable& table, QWidget* mainWindow,
                                 std::function<void()> focusSampleSize)
    : m_settings(settings),
      m_options(options),
      m_destinations(destinations),
      m_services(services),
      m_table(table),
      m_mainWindow(mainWindow),
      m_focusSampleSize(std::move(focusSampleSize)) {
  showOptionsDialog = [this] {
    frmOptions dialog(m_options, m_settings, m_services, m_mainWindow);
    dialog.exec();
  };
}

void GenerateCommand::mnuSequence_Click(int index) {
  if (index != 2) return;
  BusyPointerScope busy;
  m_settings.MinPValue = 1.0f;
  m_settings.MaxPValue = 0.0f;
  // Without a whole list the counters still hold their starting values, so no report then.
  if (!GenerateRandomList()) return;
  if (m_options.PerformRuns()) {
    const std::string point = QLocale().decimalPoint().toStdString();
    m_services.messages.showMessage(
        runsTestReport(m_settings.MinPValue, m_settings.MaxPValue, point));
  }
}

bool GenerateCommand::GenerateRandomList() {
  const bool outOfRange = sampleSizeOutOfRange && sampleSizeOutOfRange();
  if (outOfRange || m_settings.SampleSize <= 0) {
    m_services.messages.showMessage(outOfRange ? kMsgSampleSizeRange : kMsgSpecifySampleSize);
    if (m_focusSampleSize) m_focusSampleSize();
    return false;
  }
  showOptionsDialog();
  // Only a confirmed dialog has validated the options and built the schedule.
  if (m_options.SelectedCmd() != 1) return false;
  if (!CanGenerate(m_settings, m_services.messages)) return false;

  SubjectCodes codes;
  try {
    codes = CreateCodeArr(m_settings, m_services.random, m_table);
  } catch (const SortilexError& e) {
    m_services.messages.showErrorReport(e);
    return false;
  }
  switch (m_settings.OutputOption) {
    case OutputKind::ToFile:
      return m_destinations.OutputToFile(codes);
    case OutputKind::ToWindow:
      return m_destinations.OutputToWindow(codes);
    case OutputKind::ToClipboard:
      return m_destinations.OutputToClipBoard(codes);
  }
  return false;
}

}  // namespace sortilex
