// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/BenchSupport.h"
#include "engine/Clock.h"
#include "engine/SubjectCodes.h"
#include "output/Listings.h"

namespace sortilex {
namespace {

using bench::blocksOfFourToEight;

/// Two groups, sequential numeric codes of length 5, no runs test: the list both listing
/// benchmarks render, so their times compare.
RandomizationSettings listSettings32767() {
  RandomizationSettings settings;
  settings.NumberOfGroups = 2;
  settings.GroupNames = {"Drug", "Placebo"};
  settings.CodeAlphaNum = AlphaNumKind::Numeric;
  settings.CodeSeqRandom = SeqRandomKind::Sequential;
  settings.CodeLength = 5;
  settings.PerformRuns = false;
  settings.Schedule = blocksOfFourToEight();
  return settings;
}

template <typename Write>
void renderToMemory(benchmark::State& state, Write write) {
  // Everything down to the loop is set-up and stays outside the measured time.
  RandomizationSettings settings = listSettings32767();
  SystemClock clock;
  RandomSource random(clock);
  bench::CountingMessages messages;
  // The codes come first because makeScheduleList takes them, and both calls draw on the same
  // random source.
  const SubjectCodes codes = CreateCodeArr(settings, random, BuildAlphaNumChar());
  // The list is made once; the renderings read it.
  const RandomList list = makeScheduleList(settings, codes, random, messages);
  const ListingLayout layout = ListingLayout::of(settings);
  size_t bytes = 0;
  for (auto _ : state) {
    // A fresh stream for each iteration, so that bytes is the size of one listing and not a
    // running total.
    std::ostringstream out;
    write(out, list, layout);
    // str() copies the whole text, so that copy counts in the time of both benchmarks alike.
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // One entry of the schedule is not counted as a block: 101 entries report 100. The schedule must
  // not be empty, since size() is unsigned and would wrap round.
  state.counters["blocks"] = static_cast<double>(settings.Schedule.size() - 1);
}

void BM_HtmlListing32767(benchmark::State& state) {
  renderToMemory(state, writeHtmlListing);
}
BENCHMARK(BM_HtmlListing32767)->Unit(benchmark::kMillisecond);

void BM_TextListing32767(benchmark::State& state) {
  renderToMemory(state, writeTextListing);
}
BENCHMARK(BM_TextListing32767)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sortilex
