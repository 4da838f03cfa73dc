// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "generation/Generation.h"
#include "generation/ListingOutput.h"
#include "generation/PresetOptions.h"
#include "engine/RandomSource.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "output/Listings.h"
#include "settings/SettingsFile.h"
#include "util/AtomicFile.h"

namespace sortilex {
namespace {

// Two groups, 32760 subjects in blocks drawn from 4, 6 and 8 (the list reaches at most 32767),
// numeric sequential codes of length 5: a text listing of about 1.4 MB.
constexpr const char* kSettingsText =
    "[Number of groups (2 - 16]\r\n2\r\n"
    "[Groups: Name of each group on a separate line]\r\nDrug\r\nPlacebo\r\n"
    "[Sample Size]\r\n32760\r\n"
    "[Code AlphaNum: 0-Alpha, 1-Numeric, 2-Mixed]\r\n1\r\n"
    "[Code SeqRandum: 0-Sequential, 1-Random]\r\n0\r\n"
    "[Code Length: (3-10)]\r\n5\r\n"
    "[Block Option: 0-OnlyOneBlock, 1-EqualSize, 2-RandomSizesOf, 3-RandomBlockSize]\r\n2\r\n"
    "[Equal Block Size: Enter size]\r\n\r\n"
    "[UnEqual Block Sizes: Enter sizes(comma delimmited and/or range]\r\n4,6,8\r\n"
    "[Output Option]\r\n0\r\n";

/// A scratch folder for the listing, removed with its file at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sortilex-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchFolder() {
    if (m_path.empty()) return;
    for (const char* tail : {"", ".record.json", ".report.htm"}) {
      std::remove((file() + tail).c_str());
    }
    ::rmdir(m_path.c_str());
  }
  bool ok() const { return !m_path.empty(); }
  std::string file() const { return m_path + "/list.txt"; }

 private:
  std::string m_path;
};

/// The listing file of a generation, or its bytes kept in memory.
class BenchDestination : public ListingDestination {
 public:
  BenchDestination(std::string path, bool inMemory) : m_path(std::move(path)), m_inMemory(inMemory) {}
  std::optional<ListingFile> file() const override {
    if (m_inMemory) return std::nullopt;
    return ListingFile{m_path, ListingFormat::Text};
  }
  bool deliver(const MadeList& made) override {
    bytes = listingBytes(made, ListingFormat::Text);
    schedule = made.settings.Schedule;
    return true;
  }
  std::string bytes;
  BlockSchedule schedule;

 private:
  std::string m_path;
  bool m_inMemory;
};

// Settings text to the finished text file, as the tool makes it: read, the options confirmed
// (the schedule drawn), checked, the list made and the file set written (the listing with its
// record and report when asked), or the listing's bytes kept in memory.
bool generateTextFile(const std::string& path, bool documents, BenchDestination* memory = nullptr) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  applySettingsText(kSettingsText, model);
  settings.WriteRecords = documents;
  settings.WriteReports = documents;
  bench::CountingMessages messages;
  OptionsState options(settings);
  PresetFrontEnd frontEnd(PresetOptions{}, settings, messages);
  const AlphaNumTable table = BuildAlphaNumChar();
  BenchDestination file(path, false);
  Generation generation(model, options, messages, table);
  return generation.run(frontEnd, memory ? *memory : file) && messages.shown == 0;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  writeFileAtomically(
      path,
      [&](std::ostream& out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      },
      "BM_WriteSameBytes");
}

void BM_EndToEnd32767(benchmark::State& state) {
  ScratchFolder folder;
  if (!folder.ok()) return state.SkipWithError("no scratch folder");
  for (auto _ : state) {
    if (!generateTextFile(folder.file(), false)) return state.SkipWithError("generation refused");
  }
}
BENCHMARK(BM_EndToEnd32767)->Unit(benchmark::kMillisecond);

// The same list with its record and report beside it, as the tool writes them by default.
void BM_EndToEnd32767WithRecordAndReport(benchmark::State& state) {
  ScratchFolder folder;
  if (!folder.ok()) return state.SkipWithError("no scratch folder");
  for (auto _ : state) {
    if (!generateTextFile(folder.file(), true)) return state.SkipWithError("generation refused");
  }
}
BENCHMARK(BM_EndToEnd32767WithRecordAndReport)->Unit(benchmark::kMillisecond);

// The floor: the same bytes, already in memory, through the same atomic writer.
void BM_WriteSameBytes(benchmark::State& state) {
  ScratchFolder folder;
  if (!folder.ok()) return state.SkipWithError("no scratch folder");
  BenchDestination memory(folder.file(), true);
  if (!generateTextFile(folder.file(), false, &memory)) {
    return state.SkipWithError("generation refused");
  }
  const std::string bytes = memory.bytes;
  for (auto _ : state) writeBytes(folder.file(), bytes);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

// The floor with the work the design requires: the same bytes written after the same blocks
// were shuffled (a reseed and 10 x B x B transpositions each).
void BM_ShuffleAndWriteSameBytes(benchmark::State& state) {
  ScratchFolder folder;
  if (!folder.ok()) return state.SkipWithError("no scratch folder");
  BenchDestination memory(folder.file(), true);
  if (!generateTextFile(folder.file(), false, &memory)) {
    return state.SkipWithError("generation refused");
  }
  const std::string bytes = memory.bytes;
  const BlockSchedule& schedule = memory.schedule;
  SystemClock clock;
  RandomSource random(clock);
  std::vector<int16_t> block;
  for (auto _ : state) {
    for (size_t b = 1; b < schedule.size(); ++b) {
      block.assign(static_cast<size_t>(schedule[b]), 1);
      random.reseed();
      shuffleGroups(block, random);
    }
    writeBytes(folder.file(), bytes);
  }
  state.counters["blocks"] = static_cast<double>(schedule.size() - 1);
}
BENCHMARK(BM_ShuffleAndWriteSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sortilex
