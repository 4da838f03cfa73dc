#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/GenerationCheck.h"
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

class PlainOptionsView : public OptionsView {
 public:
  void selectTab(OptionsTab) override {}
  void focusControl(OptionsControl) override {}
  std::string levelText() const override { return "0.05"; }
  bool tableBorderTicked() const override { return false; }
  int16_t cellSpacingValue() const override { return 1; }
};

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
    std::remove(file().c_str());
    ::rmdir(m_path.c_str());
  }
  bool ok() const { return !m_path.empty(); }
  std::string file() const { return m_path + "/list.txt"; }

 private:
  std::string m_path;
};

// The settings read and the options confirmed (the schedule drawn) as the Generate command does
// it, then the generation check; false when anything refused.
bool readAndConfirm(RandomizationSettings& settings, RandomSource& random, MessageSink& messages) {
  PlainSettingsModel model(settings);
  applySettingsText(kSettingsText, model);
  settings.MinPValue = 1.0f;
  settings.MaxPValue = 0.0f;
  OptionsState state(settings);
  state.setLoading(true);
  state.takeSnapshot();
  state.fitCodeLengthForOpening();
  state.setLoading(false);
  PlainOptionsView view;
  return state.pressOK(view, messages, random) && CanGenerate(settings, messages);
}

// Settings text to the finished text file: read, confirmed, checked, the codes made and the
// listing written through the atomic writer (fsync and rename), or into memory.
bool generateTextFile(const std::string& path, std::ostream* memory = nullptr,
                      BlockSchedule* schedule = nullptr) {
  RandomizationSettings settings;
  SystemClock clock;
  RandomSource random(clock);
  random.setSeed(RandomSource::entropySeed());
  bench::CountingMessages messages;
  if (!readAndConfirm(settings, random, messages)) return false;
  const SubjectCodes codes = CreateCodeArr(settings, random, BuildAlphaNumChar());
  const ListingJob job{settings, codes, random, messages};
  if (memory != nullptr) {
    writeTextListing(*memory, job);
  } else {
    GenerateText(path, job);
  }
  if (schedule != nullptr) *schedule = settings.Schedule;
  return messages.shown == 0;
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
    if (!generateTextFile(folder.file())) return state.SkipWithError("generation refused");
  }
}
BENCHMARK(BM_EndToEnd32767)->Unit(benchmark::kMillisecond);

// The floor: the same bytes, already in memory, through the same atomic writer.
void BM_WriteSameBytes(benchmark::State& state) {
  ScratchFolder folder;
  if (!folder.ok()) return state.SkipWithError("no scratch folder");
  std::ostringstream memory;
  if (!generateTextFile(folder.file(), &memory)) return state.SkipWithError("generation refused");
  const std::string bytes = memory.str();
  for (auto _ : state) writeBytes(folder.file(), bytes);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

// The floor with the work the design requires: the same bytes written after the same blocks
// were shuffled (a reseed and 10 x B x B transpositions each).
void BM_ShuffleAndWriteSameBytes(benchmark::State& state) {
  ScratchFolder folder;
  if (!folder.ok()) return state.SkipWithError("no scratch folder");
  std::ostringstream memory;
  BlockSchedule schedule;
  if (!generateTextFile(folder.file(), &memory, &schedule)) {
    return state.SkipWithError("generation refused");
  }
  const std::string bytes = memory.str();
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
