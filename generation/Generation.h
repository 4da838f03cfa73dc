#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/MessageSink.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "output/ListingRecord.h"
#include "output/Listings.h"
#include "report/AllocationList.h"
#include "report/BalanceFigures.h"
#include "settings/SettingsFile.h"

namespace sortilex {

/// A listing file a delivery wrote; its record goes beside it.
struct ListingFile {
  std::string path;
  ListingFormat format;
};

/// Where one list goes: a file of a kind, the output window's file, the clipboard text or
/// standard output. The walk runs inside deliver, through the job.
class ListingDestination {
 public:
  virtual ~ListingDestination() = default;
  /// True when the whole list was delivered; false after a cancel or a reported failure. A
  /// SortilexError raised inside is reported by the generation.
  virtual bool deliver(ListingJob job) = 0;
  /// The listing file the last delivery wrote, when it wrote one.
  virtual std::optional<ListingFile> writtenFile() const { return std::nullopt; }
  /// After the records beside the written file are complete (the desktop opens the file).
  virtual void finish() {}
};

/// The parts of one Generate command that differ between the desktop program and the tool.
class GenerationFrontEnd {
 public:
  virtual ~GenerationFrontEnd() = default;
  /// After the sample size was refused with a message (the desktop focuses its box).
  virtual void sampleSizeRefused() {}
  /// After a group name was refused with a message (the desktop puts the focus on its row).
  virtual void groupNameRefused(int16_t row) { (void)row; }
  /// The options step, ended by OK or Cancel: OptionsState::review with the front end's editor.
  /// Random block sizes are drawn from random, the list's own stream. True after a valid OK.
  virtual bool reviewOptions(OptionsState& options, RandomSource& random) = 0;
  /// A whole list of this seed was delivered.
  virtual void listMade(uint64_t seed) { (void)seed; }
  /// The balance report of the list was written beside its file.
  virtual void reportWritten(const std::string& path) { (void)path; }
  /// Whether the front end wants the list's figures even without a report file.
  virtual bool wantsFigures() const { return false; }
  /// Where the walk of a list of this much shuffle work reports its progress (the desktop's
  /// progress dialog, the tool's line on a terminal); none for a short list.
  virtual WalkProgress* progressFor(uint64_t work) {
    (void)work;
    return nullptr;
  }
  /// After the walk, whether it finished or not: the progress display closes.
  virtual void walkEnded() {}
  /// The decimal separator of the runs test report.
  virtual std::string decimalPoint() const { return "."; }
};

/// The sample size refusal shared by Generate and the options command: shows why and returns
/// true when there is no usable sample size.
bool refuseSampleSize(const PlainSettingsModel& model, MessageSink& messages);

/// Subjects per distinct group name (in order of first occurrence) of a schedule: every block
/// is filled with the groups in turn before it is shuffled.
std::vector<std::pair<std::string, int>> groupCounts(const RandomizationSettings& settings);

/// One Generate command for any front end: the sample size refusal, the list seed, the options
/// step, CanGenerate, the codes, the delivery, the record beside a written file, and the runs
/// report after a complete list only. Every list runs from one seed (the settings' ListSeed, or
/// a fresh one) on a stream of its own whose reseeds read a fixed clock, so the seed, the
/// settings, the options and the generator version fix the list.
///
/// A stratified list (settings.Strata with factors): the options step draws the schedule on
/// the list's stream as always; then stratum k (1 to S) gets a stream of its own from
/// stratumSeed(seed, k), on which its schedule is drawn again for the confirmed block option
/// (OptionsState::rebuildSchedule) and its blocks are shuffled. The codes of the whole list are
/// made on the list's stream for all strata at once, so sequential codes run on and random ones
/// never repeat; stratum k takes the next ones in order.
class Generation {
 public:
  Generation(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
             const AlphaNumTable& table);

  /// True when a whole list was delivered.
  bool run(GenerationFrontEnd& frontEnd, ListingDestination& destination);

  /// After run: whether a record or report that was due could not be written (it was
  /// reported).
  bool recordFailed() const { return m_recordFailed; }
  /// After run: the balance figures of the list, when a report or the front end wanted them.
  const std::optional<BalanceFigures>& figures() const { return m_figures; }
  /// After run: the list as the report reads it, when the figures were made.
  const std::optional<AllocationList>& allocation() const { return m_allocation; }
  /// After a run that delivered a whole list: its seed.
  std::optional<uint64_t> madeSeed() const { return m_madeSeed; }

  /// Makes the list a REDCap allocation table of the settings' RedcapField and GroupCodes: after
  /// the options step (where they may be edited) the tables' rules are checked
  /// (redcapTablesProblem), and the records name the field.
  void makeRedcapTable() { m_redcapTable = true; }

 private:
  bool generateRandomList(GenerationFrontEnd& frontEnd, ListingDestination& destination);
  /// The record and the report beside a listing file, as the settings ask.
  void writeFilesBeside(const ListingFile& file, uint64_t seed,
                        const std::optional<RecordInputs>& record, GenerationFrontEnd& frontEnd);
  /// Each stratum's own schedule, drawn on its own stream; the list's schedule becomes all
  /// of them one after the other. False after a refusal (a message was shown).
  bool buildStrata(uint64_t seed, Clock& clock, std::vector<StratumPart>& parts);

  PlainSettingsModel& m_model;
  RandomizationSettings& m_settings;
  OptionsState& m_options;
  MessageSink& m_messages;
  const AlphaNumTable& m_table;
  bool m_recordFailed = false;
  std::optional<BalanceFigures> m_figures;
  std::optional<AllocationList> m_allocation;
  std::optional<uint64_t> m_madeSeed;
  bool m_redcapTable = false;
};

/// A front end for a further list of options already confirmed (the development table beside
/// the production one): the options step builds the schedule from the list's stream exactly
/// as the confirmed OK did, without asking again; the rest goes to the front end it follows.
class ConfirmedOptionsFrontEnd : public GenerationFrontEnd {
 public:
  ConfirmedOptionsFrontEnd(GenerationFrontEnd& first, MessageSink& messages)
      : m_first(first), m_messages(messages) {}
  bool reviewOptions(OptionsState& options, RandomSource& random) override {
    return options.rebuildSchedule(m_messages, random);
  }
  void listMade(uint64_t seed) override { m_first.listMade(seed); }
  std::string decimalPoint() const override { return m_first.decimalPoint(); }
  WalkProgress* progressFor(uint64_t work) override { return m_first.progressFor(work); }
  void walkEnded() override { m_first.walkEnded(); }

 private:
  GenerationFrontEnd& m_first;
  MessageSink& m_messages;
};

}  // namespace sortilex
