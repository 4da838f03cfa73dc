#include "generation/Generation.h"

#include <algorithm>
#include <filesystem>

#include "engine/Clock.h"
#include "engine/GenerationCheck.h"
#include "engine/GroupNames.h"
#include "engine/ListSeed.h"
#include "engine/RunsReport.h"
#include "engine/SampleSize.h"
#include "generation/ListingReport.h"
#include "report/AllocationList.h"
#include "strata/RedcapTables.h"
#include "strata/Strata.h"
#include "strata/StratumSeed.h"
#include "util/SortilexError.h"

namespace sortilex {

bool refuseSampleSize(const PlainSettingsModel& model, MessageSink& messages) {
  if (model.sampleSizeOutOfRange()) {
    messages.showMessage(kMsgSampleSizeRange);
    return true;
  }
  if (model.settings().SampleSize <= 0) {
    messages.showMessage(kMsgSpecifySampleSize);
    return true;
  }
  return false;
}

std::vector<std::pair<std::string, int>> groupCounts(const RandomizationSettings& settings) {
  const int groups = settings.NumberOfGroups;
  std::vector<std::pair<std::string, int>> counts;
  for (int row = 1; row <= groups; ++row) {
    int subjects = 0;
    for (size_t b = 1; b < settings.Schedule.size(); ++b) {
      const int size = settings.Schedule[b];
      subjects += size / groups + (row - 1 < size % groups ? 1 : 0);
    }
    const std::string& name = settings.GroupNames[static_cast<size_t>(row - 1)];
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&name](const auto& entry) { return entry.first == name; });
    if (it == counts.end()) {
      counts.emplace_back(name, subjects);
    } else {
      it->second += subjects;
    }
  }
  return counts;
}

Generation::Generation(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
                       const AlphaNumTable& table)
    : m_model(model),
      m_settings(model.settings()),
      m_options(options),
      m_messages(messages),
      m_table(table) {}

bool Generation::run(GenerationFrontEnd& frontEnd, ListingDestination& destination) {
  m_settings.MinPValue = 1.0f;
  m_settings.MaxPValue = 0.0f;
  m_recordFailed = false;
  m_figures.reset();
  m_allocation.reset();
  m_madeSeed.reset();
  // Without a whole list the counters still hold their starting values, so no report then.
  if (!generateRandomList(frontEnd, destination)) return false;
  if (m_settings.PerformRuns) {
    m_messages.showMessage(
        runsTestReport(m_settings.MinPValue, m_settings.MaxPValue, frontEnd.decimalPoint()));
  }
  return true;
}

bool Generation::generateRandomList(GenerationFrontEnd& frontEnd, ListingDestination& destination) {
  if (refuseSampleSize(m_model, m_messages)) {
    frontEnd.sampleSizeRefused();
    return false;
  }
  if (const auto problem = groupNameProblem(m_settings)) {
    m_messages.showMessage(problem->message);
    frontEnd.groupNameRefused(problem->row);
    return false;
  }
  const bool givenSeed = m_settings.ListSeed.has_value();
  uint64_t seed = givenSeed ? *m_settings.ListSeed : freshListSeed();
  FixedClock listClock;
  RandomSource random(listClock);
  random.setSeed(seed);

  // Only a confirmed dialog has validated the options and built the schedule.
  if (!frontEnd.reviewOptions(m_options, random)) return false;
  // A seed chosen in the options step takes over: its list starts from its own stream, as the
  // same seed given beforehand would, so random block sizes are drawn again from it.
  const uint64_t chosen = m_settings.ListSeed ? *m_settings.ListSeed
                          : givenSeed         ? freshListSeed()
                                              : seed;
  if (chosen != seed) {
    seed = chosen;
    random.setSeed(seed);
    if (!m_options.rebuildSchedule(m_messages, random)) return false;
  }
  // The strata's streams read their own fixed clock; it outlives the walks.
  FixedClock strataClock;
  std::vector<StratumPart> parts;
  const Stratification& strata = m_settings.Strata;
  if (m_redcapTable) {
    const RedcapCodes codes{m_settings.RedcapField, m_settings.GroupCodes};
    if (const auto problem = redcapTablesProblem(strata, distinctGroupNames(m_settings), codes)) {
      m_messages.showMessage(*problem);
      return false;
    }
  }
  if (const auto problem =
          groupCodesProblem(strata, distinctGroupNames(m_settings), m_settings.GroupCodes)) {
    m_messages.showMessage(*problem);
    return false;
  }
  if (strata.stratified()) {
    if (const auto problem = strataProblem(strata)) {
      m_messages.showMessage(*problem);
      return false;
    }
    if (const auto problem = strataSubjectsProblem(strata.strataCount(), m_settings.SampleSize)) {
      m_messages.showMessage(*problem);
      return false;
    }
    if (!buildStrata(seed, strataClock, parts)) return false;
  }
  if (!CanGenerate(m_settings, m_messages)) return false;

  // How the list is made, for its record and for a report made again from it (a copy saved from
  // the output window).
  std::optional<RecordInputs> record;
  if (m_settings.WriteRecords || m_settings.WriteReports) {
    SettingsFileValues values = PlainSettingsModel::valuesOf(m_settings);
    values.listSeed = seed;  // the record's settings make this very list again
    record = RecordInputs{
        seed, settingsFileText(values),
        ListingOptions{
            m_settings.Columns, m_settings.CellSpacing, m_settings.TableBorder,
            m_settings.PerformRuns ? std::optional<float>(m_settings.SigLevel) : std::nullopt},
        groupCounts(m_settings),
        m_redcapTable ? std::optional<std::string>(m_settings.RedcapField) : std::nullopt};
  }
  std::optional<AllocationRecorder> recorder;
  if (m_settings.WriteReports || frontEnd.wantsFigures()) recorder.emplace(m_settings);
  WalkProgress* const progress = frontEnd.progressFor(shuffleWork(m_settings.Schedule));
  try {
    const SubjectCodes codes = CreateCodeArr(m_settings, random, m_table);
    size_t next = 1;
    for (StratumPart& part : parts) {
      const size_t subjects = static_cast<size_t>(SumArr(part.schedule));
      if (next + subjects > codes.size()) throw subscriptError("Generation");
      part.codes.assign(1, std::string());
      part.codes.insert(part.codes.end(), codes.begin() + static_cast<std::ptrdiff_t>(next),
                        codes.begin() + static_cast<std::ptrdiff_t>(next + subjects));
      next += subjects;
    }
    const ListingJob job{m_settings,
                         codes,
                         random,
                         m_messages,
                         record ? &*record : nullptr,
                         recorder ? &*recorder : nullptr,
                         progress,
                         parts.empty() ? nullptr : &parts};
    const bool delivered = destination.deliver(job);
    frontEnd.walkEnded();
    if (!delivered) return false;
    if (recorder) {
      m_allocation = recorder->takeList();
      m_figures = listFigures(*m_allocation, seed);
    }
  } catch (const GenerationCancelled&) {
    // The user's own choice: nothing to report, and the options go back to what they were.
    frontEnd.walkEnded();
    m_options.restoreSnapshot();
    return false;
  } catch (const SortilexError& error) {
    frontEnd.walkEnded();
    m_messages.showMessage(errorReportText(error));
    return false;
  }
  // Only a file of its own gets a record and a report: a device or a pipe has no beside.
  std::optional<ListingFile> file = destination.writtenFile();
  std::error_code ec;
  if (file && !std::filesystem::is_regular_file(file->path, ec)) file.reset();
  if (file) writeFilesBeside(*file, seed, record, frontEnd);
  destination.finish();
  m_madeSeed = seed;
  frontEnd.listMade(seed);
  return true;
}

void Generation::writeFilesBeside(const ListingFile& file, uint64_t seed,
                                  const std::optional<RecordInputs>& record,
                                  GenerationFrontEnd& frontEnd) {
  // The listing is complete; a record or report that cannot be written is reported and leaves
  // it. One of an earlier list, when this list wants none, would no longer describe the file.
  std::error_code ec;
  if (m_settings.WriteRecords) {
    try {
      writeListingRecord(file.path, file.format, *record);
    } catch (const SortilexError& error) {
      m_messages.showMessage(errorReportText(error));
      m_recordFailed = true;
    }
  } else {
    std::filesystem::remove(recordPathFor(file.path), ec);
  }
  // The report comes after the listing and its record.
  if (m_settings.WriteReports && m_figures) {
    try {
      writeListingReport(file.path, reportInputs(m_settings, seed, file.path), *m_allocation,
                         *m_figures);
      frontEnd.reportWritten(reportPathFor(file.path));
    } catch (const SortilexError& error) {
      m_messages.showMessage(errorReportText(error));
      m_recordFailed = true;
    }
  } else {
    std::filesystem::remove(reportPathFor(file.path), ec);
  }
}

bool Generation::buildStrata(uint64_t seed, Clock& clock, std::vector<StratumPart>& parts) {
  const Stratification& strata = m_settings.Strata;
  const int count = static_cast<int>(strata.strataCount());
  BlockSchedule whole = emptyBlockSchedule();
  parts.clear();
  parts.reserve(static_cast<size_t>(count));
  for (int k = 1; k <= count; ++k) {
    StratumPart part;
    part.label = strata.label(k);
    part.random = std::make_unique<RandomSource>(clock);
    part.random->setSeed(stratumSeed(seed, static_cast<uint32_t>(k)));
    if (!m_options.rebuildSchedule(m_messages, *part.random)) return false;
    part.schedule = m_settings.Schedule;
    whole.insert(whole.end(), part.schedule.begin() + 1, part.schedule.end());
    parts.push_back(std::move(part));
  }
  // CanGenerate and the record see the whole list: its total, its largest block, its codes.
  m_settings.Schedule = std::move(whole);
  return true;
}

}  // namespace sortilex
