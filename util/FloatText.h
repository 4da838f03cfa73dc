// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sortilex {

/// The shortest text that reads back as the same float: in fixed notation ("0.0001"), or in
/// whichever of fixed and scientific is shorter ("1e-04").
enum class FloatNotation { Fixed, Shortest };
std::string floatText(float value, FloatNotation notation);

}  // namespace sortilex
