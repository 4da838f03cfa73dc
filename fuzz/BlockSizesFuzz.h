// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The unequal block sizes text, parsed and drawn into a schedule. The first two bytes choose
// the sample size and the number of groups; the rest is the text as typed.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Clock.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "options/BlockSizes.h"
#include "util/SortilexError.h"

// The fuzz targets crash on a broken property; the regression test replays the same checks and
// turns a failure into an exception instead.
#ifndef FUZZ_FAIL
#define FUZZ_FAIL() std::abort()
#endif

namespace fuzzcheck {

class CountingSink : public sortilex::MessageSink {
 public:
  void showMessage(const std::string&, const std::string&, sortilex::MessageIcon) override {
    ++count;
  }
  int count = 0;
};

// A drawn schedule: at least one block, every block a positive multiple of the groups, and a
// total of at least the sample size.
inline void checkSchedule(const sortilex::BlockSchedule& schedule, int16_t n, int16_t g) {
  if (schedule.size() < 2 || schedule[0] != 0) FUZZ_FAIL();
  int32_t total = 0;
  for (size_t i = 1; i < schedule.size(); ++i) {
    if (schedule[i] <= 0 || schedule[i] % g != 0) FUZZ_FAIL();
    total += schedule[i];
  }
  if (total < n || total > 32767) FUZZ_FAIL();
}

inline int fuzzBlockSizes(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Small samples are the interesting ones; the top of the range is reached too.
  const int16_t n = data[0] == 255 ? 32767 : static_cast<int16_t>(1 + data[0] * 4);
  const int16_t g = static_cast<int16_t>(2 + data[1] % 15);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  sortilex::FixedClock clock(1.0f);
  sortilex::RandomSource random(clock);
  CountingSink messages;
  const sortilex::BlockSizeContext context{n, g, random, messages};

  sortilex::BlockSchedule schedule = sortilex::emptyBlockSchedule();
  try {
    const bool notValid = sortilex::NotValid(text, context, schedule);
    if (notValid && schedule.size() != 1) FUZZ_FAIL();  // a failure leaves the schedule empty
    if (!notValid) checkSchedule(schedule, n, g);
  } catch (const sortilex::SortilexError&) {
    // Refusals the options validation turns into its message.
  }
  if (messages.count > 1) FUZZ_FAIL();  // at most one message of its own per parse

  const std::string s = sortilex::RemoveSpaces(text);
  if (sortilex::ValidChars(s)) {
    schedule = sortilex::emptyBlockSchedule();
    try {
      if (sortilex::BuildArr(s, context, schedule))
        checkSchedule(schedule, n, g);
      else if (schedule.size() != 1)
        FUZZ_FAIL();
    } catch (const sortilex::SortilexError&) {
    }
  }
  return 0;
}

}  // namespace fuzzcheck
