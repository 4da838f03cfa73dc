#include "generation/RedcapExport.h"

#include "strata/RedcapTables.h"
#include "strata/StratumSeed.h"

namespace sortilex {

bool RedcapTableDestination::deliver(ListingJob job) {
  writeRedcapTableFile(m_path, job, RedcapCodes{m_field, job.settings.GroupCodes});
  return true;
}

bool exportRedcapTables(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
                        const AlphaNumTable& table, GenerationFrontEnd& frontEnd,
                        const std::string& field, const std::string& prefix, bool* recordFailed) {
  RandomizationSettings& settings = model.settings();
  bool failedRecord = false;
  Generation production(model, options, messages, table);
  production.setRedcapField(field);
  RedcapTableDestination productionTable(redcapTablePath(prefix, false), field);
  if (!production.run(frontEnd, productionTable)) return false;
  failedRecord = production.recordFailed();

  // The seed choice is the user's; the development table only borrows the slot.
  const std::optional<uint64_t> choice = settings.ListSeed;
  settings.ListSeed = developmentSeed(*production.madeSeed());
  Generation development(model, options, messages, table);
  development.setRedcapField(field);
  RedcapTableDestination developmentTable(redcapTablePath(prefix, true), field);
  ConfirmedOptionsFrontEnd confirmed(frontEnd, messages);
  const bool made = development.run(confirmed, developmentTable);
  settings.ListSeed = choice;
  failedRecord = failedRecord || development.recordFailed();
  if (recordFailed) *recordFailed = failedRecord;
  return made;
}

}  // namespace sortilex
