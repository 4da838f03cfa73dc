#include "generation/PresetOptions.h"

#include "engine/Numbers.h"
#include "util/FloatText.h"

namespace sortilex {

namespace {

/// The dialog as preset edits fill it: the level box, the border box and the cell spacing bar
/// hold the preset values; tabs and focus have nowhere to go.
class PresetOptionsView : public OptionsView {
 public:
  PresetOptionsView(std::string levelText, bool border, int16_t cellSpacing)
      : m_levelText(std::move(levelText)), m_border(border), m_cellSpacing(cellSpacing) {}
  void selectTab(OptionsTab) override {}
  void focusControl(OptionsControl) override {}
  std::string levelText() const override { return m_levelText; }
  bool tableBorderTicked() const override { return m_border; }
  int16_t cellSpacingValue() const override { return m_cellSpacing; }

 private:
  std::string m_levelText;
  bool m_border;
  int16_t m_cellSpacing;
};

}  // namespace

bool PresetFrontEnd::reviewOptions(OptionsState& options, RandomSource& random) {
  m_state = &options;
  m_random = &random;
  return options.review(*this);
}

void PresetFrontEnd::edit() {
  m_settings.Columns = m_preset.columns;
  // The level box shows the stored level at opening.
  std::string levelText = floatText(m_settings.SigLevel, FloatNotation::Fixed);
  if (m_preset.runsTestLevel) {
    m_state->setPerformRuns(true);
    levelText = *m_preset.runsTestLevel;
    m_state->setSigLevel(static_cast<float>(leadingNumberValue(levelText)));
  }
  PresetOptionsView view(levelText, m_preset.border, m_preset.cellSpacing);
  m_state->pressOK(view, m_messages, *m_random);
}

}  // namespace sortilex
