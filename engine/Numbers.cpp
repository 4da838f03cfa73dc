// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "util/SortilexError.h"

namespace sortilex {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

double leadingNumberValue(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  const size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && isDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  size_t end = i;
  // An exponent counts only when digits follow its letter (and optional sign).
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && isDigit(text[j])) {
      while (j < n && isDigit(text[j])) ++j;
      end = j;
    }
  }
  std::string_view number = text.substr(start, end - start);
  const bool negative = !number.empty() && number.front() == '-';
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) number.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on range errors: tell tiny from huge by the exponent.
    const size_t e = number.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

double roundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
  return std::nearbyint(value);
}

int16_t toInt16(double value, const char* source) {
  const double r = roundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) throw overflowError(source);
  return static_cast<int16_t>(r);
}

int32_t toInt32(double value, const char* source) {
  const double r = roundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw overflowError(source);
  return static_cast<int32_t>(r);
}

int16_t readInt16(std::string_view text, const char* source) {
  return toInt16(leadingNumberValue(text), source);
}

int32_t readInt32(std::string_view text, const char* source) {
  return toInt32(leadingNumberValue(text), source);
}

int16_t checkedAdd16(int32_t a, int32_t b, const char* source) {
  const int64_t sum = int64_t{a} + b;
  if (sum < -32768 || sum > 32767) throw overflowError(source);
  return static_cast<int16_t>(sum);
}

int16_t checkedMul16(int32_t a, int32_t b, const char* source) {
  const int64_t product = int64_t{a} * b;
  if (product < -32768 || product > 32767) throw overflowError(source);
  return static_cast<int16_t>(product);
}

}  // namespace sortilex
