#pragma once

#include <functional>
#include <string>

#include "engine/RandomizationSettings.h"
#include "engine/SampleSize.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "output/qt/OutputDestinations.h"
#include "ui/PlatformServices.h"

class QWidget;

namespace sortilex {

/// The runs test report: one P value when minimum and maximum agree, else both; "0.####" with
/// the given decimal separator.
std::string runsTestReport(float minPValue, float maxPValue, char decimalPoint);

/// Sequence > Generate: checks the sample size, asks for the options, builds the codes and sends
/// the list to the chosen destination.
class GenerateCommand {
 public:
  GenerateCommand(RandomizationSettings& settings, OptionsState& options,
                  OutputDestinations& destinations, PlatformServices& services,
                  const AlphaNumTable& table, QWidget* mainWindow,
                  std::function<void()> focusSampleSize);

  /// Does work only for index 2 (Generate).
  void mnuSequence_Click(int index);

  /// Shows the options dialog modally; tests replace it.
  std::function<void()> showOptionsDialog;
  /// True when the sample size box holds a number that did not fit; the main window sets it.
  std::function<bool()> sampleSizeOutOfRange;

 private:
  void generate();

  RandomizationSettings& m_settings;
  OptionsState& m_options;
  OutputDestinations& m_destinations;
  PlatformServices& m_services;
  const AlphaNumTable& m_table;
  QWidget* m_mainWindow;
  std::function<void()> m_focusSampleSize;
};

}  // namespace sortilex
