// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "blinding/EnvelopeCards.h"
#include "engine/RandomList.h"

namespace sortilex {
namespace {

/// Counts the bytes written to it and keeps none, so only the rendering is measured.
class CountingBuffer : public std::streambuf {
 public:
  size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += static_cast<size_t>(count);
    return count;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
};

/// Two groups in blocks of four, five-digit codes, two strata: the shape of a real list.
RandomList envelopeList(int32_t subjects) {
  RandomList list;
  list.groupNames = {"Active drug 20 mg", "Placebo"};
  list.strata = {{"Stratum 1 of 2: Site = North", {0}}, {"Stratum 2 of 2: Site = South", {1}}};
  list.codes.push_back("");
  for (int32_t s = 1; s <= subjects; ++s) {
    std::string code = std::to_string(10000 + s);
    list.codes.push_back(code);
  }
  int number = 0;
  for (int32_t first = 1; first <= subjects; first += 4) {
    ListBlock block;
    block.stratum = first <= subjects / 2 ? 0 : 1;
    block.number = ++number;
    block.firstSubject = first;
    for (int32_t k = 0; k < 4 && first + k <= subjects; ++k) {
      block.groups.push_back(static_cast<int16_t>((first / 4 + k) % 2 + 1));
    }
    list.blocks.push_back(block);
  }
  return list;
}

void BM_Envelopes(benchmark::State& state) {
  const auto cards = static_cast<int32_t>(state.range(0));
  const RandomList list = envelopeList(cards);
  EnvelopeOptions options;
  options.studyTitle = "A randomised trial of an active drug against placebo";
  options.createdUtc = "2026-12-18T00:00:00Z";
  size_t bytes = 0;
  for (auto _ : state) {
    CountingBuffer buffer;
    std::ostream out(&buffer);
    writeEnvelopeCards(out, list, options);
    bytes = buffer.bytes;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["per_card"] = benchmark::Counter(
      cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Envelopes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sortilex
