// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Clock.h"

namespace sortilex::testing {

/// A fixed reading that counts how often it is read, i.e. how often the stream is reseeded.
class CountingClock : public Clock {
 public:
  float secondsSinceMidnight() override {
    ++reads;
    return 43200.5f;
  }
  int reads = 0;
};

}  // namespace sortilex::testing
