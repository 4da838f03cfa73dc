// SPDX-License-Identifier: GPL-3.0-or-later
#include "generation/PresetOptions.h"

#include "engine/Numbers.h"
#include "util/FloatText.h"

namespace sortilex {

bool PresetFrontEnd::reviewOptions(OptionsState& options, RandomSource& random) {
  options.takeSnapshot();
  m_settings.Columns = m_preset.columns;
  // The level is the stored one unless given, as the dialog's box shows it at opening.
  std::string levelText = floatText(m_settings.SigLevel, FloatNotation::Fixed);
  if (m_preset.runsTestLevel) {
    options.setPerformRuns(true);
    levelText = *m_preset.runsTestLevel;
    options.setSigLevel(static_cast<float>(leadingNumberValue(levelText)));
  }
  OptionsChoice choice;
  choice.levelText = levelText;
  choice.tableBorder = m_preset.border;
  choice.cellSpacing = m_preset.cellSpacing;
  return options.confirm(choice, m_messages, random);
}

}  // namespace sortilex
