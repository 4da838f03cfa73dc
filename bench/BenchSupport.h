// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pieces the benchmarks share: a message sink that only counts, so a benchmark can tell that
// nothing went wrong without paying for a record, and the large block schedule the listing
// and report benchmarks render.

#include <string>

#include "engine/MessageSink.h"
#include "engine/RandomizationSettings.h"

namespace sortilex::bench {

class CountingMessages : public MessageSink {
 public:
  void showMessage(const std::string&, const std::string&, MessageIcon) override { ++shown; }
  int shown = 0;
};

/// Blocks of 4, 5, 6, 7 and 8 in turn, cut short by a last block of 3: 32767 subjects in all.
inline BlockSchedule blocksOfFourToEight() {
  BlockSchedule schedule = emptyBlockSchedule();
  int subjects = 0;
  for (int16_t size = 4; subjects + size <= 32767; size = size == 8 ? 4 : size + 1) {
    schedule.push_back(size);
    subjects += size;
  }
  if (subjects < 32767) schedule.push_back(static_cast<int16_t>(32767 - subjects));
  return schedule;
}

}  // namespace sortilex::bench
