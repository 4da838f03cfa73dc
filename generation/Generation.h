#pragma once

#include <string>

#include "engine/MessageSink.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "output/Listings.h"
#include "settings/SettingsFile.h"

namespace sortilex {

/// Where one list goes: a file of a kind, the output window's file, the clipboard text or
/// standard output. The walk runs inside deliver, through the job.
class ListingDestination {
 public:
  virtual ~ListingDestination() = default;
  /// True when the whole list was delivered; false after a cancel or a reported failure. A
  /// SortilexError raised inside is reported by the generation.
  virtual bool deliver(ListingJob job) = 0;
};

/// The parts of one Generate command that differ between the desktop program and the tool.
class GenerationFrontEnd {
 public:
  virtual ~GenerationFrontEnd() = default;
  /// After the sample size was refused with a message (the desktop focuses its box).
  virtual void sampleSizeRefused() {}
  /// The options step, ended by OK or Cancel: OptionsState::review with the front end's editor.
  /// True after a valid OK.
  virtual bool reviewOptions(OptionsState& options) = 0;
  /// The decimal separator of the runs test report.
  virtual std::string decimalPoint() const { return "."; }
};

/// The sample size refusal shared by Generate and the options command: shows why and returns
/// true when there is no usable sample size.
bool refuseSampleSize(const PlainSettingsModel& model, MessageSink& messages);

/// One Generate command for any front end: the sample size refusal, the options step,
/// CanGenerate, the codes, the delivery and the runs report after a complete list only.
class Generation {
 public:
  Generation(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
             RandomSource& random, const AlphaNumTable& table);

  /// True when a whole list was delivered.
  bool run(GenerationFrontEnd& frontEnd, ListingDestination& destination);

 private:
  bool generateRandomList(GenerationFrontEnd& frontEnd, ListingDestination& destination);

  PlainSettingsModel& m_model;
  RandomizationSettings& m_settings;
  OptionsState& m_options;
  MessageSink& m_messages;
  RandomSource& m_random;
  const AlphaNumTable& m_table;
};

}  // namespace sortilex
