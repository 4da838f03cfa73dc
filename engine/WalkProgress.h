#pragma once

#include <cstdint>

#include "engine/RandomizationSettings.h"
#include "util/SortilexError.h"

namespace sortilex {

/// Told how far a walk has come, in transpositions of its block shuffles (10·B² for a block of
/// B), so a long list can show its progress and be cancelled.
class WalkProgress {
 public:
  virtual ~WalkProgress() = default;
  /// done of total; false cancels the walk, which then raises GenerationCancelled.
  virtual bool proceed(uint64_t done, uint64_t total) = 0;
};

/// Raised when the user cancelled a generation; nothing is reported, nothing is written.
class GenerationCancelled : public SortilexError {
 public:
  GenerationCancelled()
      : SortilexError("Generation cancelled", kErrGenerationAbandoned, "WalkBlocks") {}
};

/// The shuffle work of a schedule: 10·B² transpositions for each block of B.
inline uint64_t shuffleWork(const BlockSchedule& schedule) {
  uint64_t work = 0;
  for (size_t b = 1; b < schedule.size(); ++b) {
    const auto size = static_cast<uint64_t>(schedule[b] > 0 ? schedule[b] : 0);
    work += 10 * size * size;
  }
  return work;
}

}  // namespace sortilex
