// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/RandomizationSettings.h"

namespace sortilex {

/// Whether text holds a control character other than tab (C0, DEL), which a listing would pass
/// on as a raw byte.
bool hasControlCharacter(std::string_view text);

/// A group name that cannot be listed: its row (1-based) and why.
struct GroupNameProblem {
  int16_t row;
  std::string message;
};

/// The first group whose name is empty or holds a control character.
std::optional<GroupNameProblem> groupNameProblem(const RandomizationSettings& settings);

}  // namespace sortilex
