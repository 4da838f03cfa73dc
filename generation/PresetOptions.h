// SPDX-License-Identifier: GPL-3.0-or-later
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

/// A front end whose options step confirms the stored options with preset edits, through the
/// same checks as the dialog's OK (OptionsState::confirm).
class PresetFrontEnd : public GenerationFrontEnd {
 public:
  PresetFrontEnd(PresetOptions preset, RandomizationSettings& settings, MessageSink& messages)
      : m_preset(std::move(preset)), m_settings(settings), m_messages(messages) {}

  bool reviewOptions(OptionsState& options, RandomSource& random) override;

 private:
  PresetOptions m_preset;
  RandomizationSettings& m_settings;
  MessageSink& m_messages;
};

}  // namespace sortilex
