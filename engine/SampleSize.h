// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace sortilex {

inline constexpr const char* kMsgSpecifySampleSize = "please specify the sample size";
inline constexpr const char* kMsgSampleSizeRange =
    "The sample size must be a whole number from 1 to 32767.";

/// The sample size box's reading: the leading-number value rounded half to even. A value that
/// does not fit 16 bits counts as no sample size (0) and is flagged, so it can be refused with
/// kMsgSampleSizeRange instead of ending the program.
struct SampleSizeReading {
  int16_t value = 0;
  bool outOfRange = false;
};
SampleSizeReading readSampleSize(std::string_view text);

}  // namespace sortilex
