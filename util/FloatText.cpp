// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FloatText.h"

#include <charconv>

namespace sortilex {

std::string floatText(float value, FloatNotation notation) {
  char buffer[64];
  const auto result =
      notation == FloatNotation::Fixed
          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace sortilex
