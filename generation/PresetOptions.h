#pragma once

#include <optional>
#include <string>

#include "generation/Generation.h"

namespace sortilex {

/// The options dialog's edits given in advance: the command line's values, or a record's.
struct PresetOptions {
  int16_t columns = 6;
  int16_t cellSpacing = 1;
  bool border = false;
  std::optional<std::string> runsTestLevel;  // the level text, as typed; none leaves it as stored
};

/// A front end whose options step applies preset edits to the opened options and presses OK.
class PresetFrontEnd : public GenerationFrontEnd, private OptionsEditor {
 public:
  PresetFrontEnd(PresetOptions preset, RandomizationSettings& settings, MessageSink& messages)
      : m_preset(std::move(preset)), m_settings(settings), m_messages(messages) {}

  bool reviewOptions(OptionsState& options, RandomSource& random) override;

 private:
  void showOpened() override {}
  void edit() override;

  PresetOptions m_preset;
  RandomizationSettings& m_settings;
  MessageSink& m_messages;
  OptionsState* m_state = nullptr;
  RandomSource* m_random = nullptr;
};

}  // namespace sortilex
