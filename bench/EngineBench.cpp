// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/MessageSink.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"

namespace sortilex {
namespace {

int64_t transpositions(int64_t size) { return 10 * size * size; }

void BM_Shuffle(benchmark::State& state) {
  const auto size = static_cast<int16_t>(state.range(0));
  FixedClock clock(1234.5f);
  RandomSource random(clock);
  std::vector<int16_t> block(size);
  for (int16_t i = 0; i < size; ++i) block[i] = static_cast<int16_t>(1 + i % 2);
  for (auto _ : state) {
    random.reseed();
    shuffleGroups(block, random);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * transpositions(size));
}

// The floor for the shuffle: the generator's raw draws, as many as a shuffle of a block of this
// size takes (two per transposition), with nothing done with them but a sum.
void BM_RawDraws(benchmark::State& state) {
  const int64_t draws = 2 * transpositions(state.range(0));
  FixedClock clock(1234.5f);
  RandomSource random(clock);
  for (auto _ : state) {
    random.reseed();
    uint32_t sum = 0;
    for (int64_t i = 0; i < draws; ++i) sum += random.nextRaw();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * draws / 2);
}

// The same raw draws taken in batches of the shuffle's size (fillRaw, whose long batches run
// stretches of the stream side by side), summed: the generator's own rate as the shuffle uses it.
void BM_RawDrawsBatched(benchmark::State& state) {
  const int64_t draws = 2 * transpositions(state.range(0));
  FixedClock clock(1234.5f);
  RandomSource random(clock);
  std::vector<uint32_t> batch(4096);
  for (auto _ : state) {
    random.reseed();
    uint32_t sum = 0;
    for (int64_t left = draws; left > 0; left -= static_cast<int64_t>(batch.size())) {
      const size_t n = std::min<int64_t>(left, static_cast<int64_t>(batch.size()));
      random.fillRaw({batch.data(), n});
      for (size_t i = 0; i < n; ++i) sum += batch[i];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * draws / 2);
}

// The plain way: a standard engine and distribution, the same rounding of RandomBetween, and
// the group names themselves swapped.
void BM_ShuffleReference(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  std::mt19937 engine(12345);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  std::vector<std::string> names(size);
  for (int32_t i = 0; i < size; ++i) names[i] = i % 2 == 0 ? "Treatment A" : "Treatment B";
  const auto between = [&](int32_t lo, int32_t hi) {
    const double product = static_cast<double>(hi - lo) * static_cast<double>(uniform(engine));
    return lo + static_cast<int32_t>(std::nearbyint(product));
  };
  for (auto _ : state) {
    const int64_t count = transpositions(size);
    for (int64_t t = 0; t < count; ++t) {
      const int32_t a = between(1, size);
      const int32_t b = between(1, size);
      std::swap(names[a - 1], names[b - 1]);
    }
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * transpositions(size));
}

BENCHMARK(BM_Shuffle)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shuffle)->Arg(14654)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDraws)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDrawsBatched)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShuffleReference)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShuffleReference)->Arg(14654)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int16_t kAllSubjects = 32767;

RandomizationSettings randomCodeSettings() {
  RandomizationSettings settings;
  settings.CodeAlphaNum = AlphaNumKind::Mixed;
  settings.CodeSeqRandom = SeqRandomKind::Random;
  settings.CodeLength = 6;
  settings.Schedule = {0, kAllSubjects};
  return settings;
}

void BM_RandomCodes(benchmark::State& state) {
  const RandomizationSettings settings = randomCodeSettings();
  const AlphaNumTable table = BuildAlphaNumChar();
  FixedClock clock(1234.5f);
  RandomSource random(clock);
  for (auto _ : state) {
    SubjectCodes codes = CreateCodeArr(settings, random, table);
    benchmark::DoNotOptimize(codes.data());
  }
  state.SetItemsProcessed(state.iterations() * kAllSubjects);
}

// The plain way: every new code compared with all earlier ones.
void BM_RandomCodesPairwise(benchmark::State& state) {
  const AlphaNumTable table = BuildAlphaNumChar();
  FixedClock clock(1234.5f);
  RandomSource random(clock);
  for (auto _ : state) {
    SubjectCodes codes(kAllSubjects + 1);
    for (int s = 1; s <= kAllSubjects; ++s) {
      for (;;) {
        codes[s] = GetRandomCode(AlphaNumKind::Mixed, 6, random, table);
        bool repeated = false;
        for (int earlier = 1; earlier < s && !repeated; ++earlier) {
          repeated = codes[earlier] == codes[s];
        }
        if (!repeated) break;
      }
    }
    benchmark::DoNotOptimize(codes.data());
  }
  state.SetItemsProcessed(state.iterations() * kAllSubjects);
}

BENCHMARK(BM_RandomCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomCodesPairwise)->Unit(benchmark::kMillisecond);

class CountingListing : public ListingSink {
 public:
  void blockStart(int) override {}
  void cell(int, std::string_view, std::string_view) override { ++cells; }
  void blankCell(int) override { ++cells; }
  void newRow() override {}
  void blockEnd(int, bool) override {}
  int64_t cells = 0;
};

void BM_WalkLargeSchedule(benchmark::State& state) {
  RandomizationSettings settings;
  settings.GroupNames = {"Treatment A", "Treatment B"};
  settings.CodeAlphaNum = AlphaNumKind::Numeric;
  settings.CodeLength = 5;
  settings.PerformRuns = true;
  settings.SigLevel = 0.05f;
  // Blocks of 4, 5, 6, 7 and 8 in turn; the last one takes what is left to reach 32767.
  settings.Schedule = {0};
  int32_t total = 0;
  for (int16_t size = 4; total < kAllSubjects; size = size == 8 ? 4 : size + 1) {
    const int32_t left = kAllSubjects - total;
    const auto block = static_cast<int16_t>(left < size + 4 ? left : size);
    settings.Schedule.push_back(block);
    total += block;
  }
  FixedClock clock(1234.5f);
  RandomSource random(clock);
  const SubjectCodes codes = CreateCodeArr(settings, random, BuildAlphaNumChar());
  bench::CountingMessages messages;
  int64_t cells = 0;
  for (auto _ : state) {
    settings.MinPValue = 1.0f;
    settings.MaxPValue = 0.0f;
    CountingListing listing;
    WalkBlocks(settings, codes, random, messages, listing);
    cells += listing.cells;
  }
  state.SetItemsProcessed(state.iterations() * kAllSubjects);
  state.counters["blocks"] = static_cast<double>(settings.Schedule.size() - 1);
  state.counters["cells"] = static_cast<double>(cells) / state.iterations();
  state.counters["messages"] = messages.shown;
}

BENCHMARK(BM_WalkLargeSchedule)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sortilex
