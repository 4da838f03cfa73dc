#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/RandomizationSettings.h"
#include "engine/RunsReport.h"
#include "engine/SampleSize.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "output/qt/OutputDestinations.h"
#include "uibase/PlatformServices.h"

class QWidget;

namespace sortilex {

/// Sequence > Generate: checks the sample size, asks for the options, builds the codes and sends
/// the list to the chosen destination, then reports the runs test.
class GenerateCommand {
 public:
  GenerateCommand(RandomizationSettings& settings, OptionsState& options,
                  OutputDestinations& destinations, PlatformServices& services,
                  const AlphaNumTable& table, QWidget* mainWindow,
                  std::function<void()> focusSampleSize);

  /// Does work only for index 2 (Generate); the button calls it with 2 as well.
  void mnuSequence_Click(int index);

  /// Shows the options dialog modally; tests replace it.
  std::function<void()> showOptionsDialog;
  /// True when the sample size box holds a number that did not fit; the main window sets it.
  std::function<bool()> sampleSizeOutOfRange;

 private:
  /// True when a list was delivered whole (the report follows only then).
  bool GenerateRandomList();

  RandomizationSettings& m_settings;
  OptionsState& m_options;
  OutputDestinations& m_destinations;
  PlatformServices& m_services;
  const AlphaNumTable& m_table;
  QWidget* m_mainWindow;
  std::function<void()> m_focusSampleSize;
};

}  // namespace sortilex
