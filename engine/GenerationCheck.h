// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MessageSink.h"
#include "engine/RandomizationSettings.h"

namespace sortilex {

/// Decides, after the options are confirmed and before any file dialog or output, whether
/// settings.Schedule can be generated with the code options and the runs test. Shows the
/// refusal through messages and returns false when it cannot.
bool CanGenerate(const RandomizationSettings& settings, MessageSink& messages);

}  // namespace sortilex
