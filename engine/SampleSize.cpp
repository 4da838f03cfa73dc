// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SampleSize.h"

#include "engine/Numbers.h"
#include "util/SortilexError.h"

namespace sortilex {

// Turns readInt16's SortilexError into a flagged 0; a typed 0 is unflagged, so only outOfRange
// tells them apart.
SampleSizeReading readSampleSize(std::string_view text) {
  try {
    return {readInt16(text, "SampSizeTxt"), false};
  } catch (const SortilexError&) {
    return {0, true};
  }
}

}  // namespace sortilex
