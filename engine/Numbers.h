// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace sortilex {

/// The decimal number at the start of a text: blanks skipped, optional sign, digits, one ".",
/// optional exponent; 0 when there is none. Text after the number is ignored.
/// A number too large for a double gives plus or minus infinity.
double leadingNumberValue(std::string_view text);

/// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

/// Rounds half to even and converts; a value outside the target's range (or not a number)
/// raises the Overflow error with the given source.
int16_t toInt16(double value, const char* source);
int32_t toInt32(double value, const char* source);

/// Leading-number value of a text, rounded and converted, as every box and settings line needs.
int16_t readInt16(std::string_view text, const char* source);
int32_t readInt32(std::string_view text, const char* source);

/// 16-bit arithmetic that raises Overflow instead of wrapping.
int16_t checkedAdd16(int32_t a, int32_t b, const char* source);
int16_t checkedMul16(int32_t a, int32_t b, const char* source);

/// Integer division that drops the remainder (truncates toward zero).
constexpr int32_t intDiv(int32_t a, int32_t b) { return a / b; }

}  // namespace sortilex
