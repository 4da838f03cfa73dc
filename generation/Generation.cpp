#include "generation/Generation.h"

#include "engine/GenerationCheck.h"
#include "engine/RunsReport.h"
#include "engine/SampleSize.h"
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

Generation::Generation(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
                       RandomSource& random, const AlphaNumTable& table)
    : m_model(model),
      m_settings(model.settings()),
      m_options(options),
      m_messages(messages),
      m_random(random),
      m_table(table) {}

bool Generation::run(GenerationFrontEnd& frontEnd, ListingDestination& destination) {
  m_settings.MinPValue = 1.0f;
  m_settings.MaxPValue = 0.0f;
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
  // Only a confirmed dialog has validated the options and built the schedule.
  if (!frontEnd.reviewOptions(m_options)) return false;
  if (!CanGenerate(m_settings, m_messages)) return false;
  try {
    const SubjectCodes codes = CreateCodeArr(m_settings, m_random, m_table);
    return destination.deliver(ListingJob{m_settings, codes, m_random, m_messages});
  } catch (const SortilexError& error) {
    m_messages.showMessage(errorReportText(error));
    return false;
  }
}

}  // namespace sortilex
