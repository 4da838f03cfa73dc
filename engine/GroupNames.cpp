// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/GroupNames.h"

namespace sortilex {

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return true;
  }
  return false;
}

std::optional<GroupNameProblem> groupNameProblem(const RandomizationSettings& settings) {
  for (int16_t row = 1; row <= settings.NumberOfGroups; ++row) {
    const size_t k = static_cast<size_t>(row - 1);
    const std::string name = k < settings.GroupNames.size() ? settings.GroupNames[k] : "";
    const std::string number = std::to_string(row);
    // Blanks alone show as nothing in every listing.
    if (name.find_first_not_of(" \t") == std::string::npos) {
      return GroupNameProblem{row, "group " + number + " has no name; please type one"};
    }
    if (hasControlCharacter(name)) {
      return GroupNameProblem{
          row, "the name of group " + number + " holds a control character; please remove it"};
    }
  }
  return std::nullopt;
}

}  // namespace sortilex
