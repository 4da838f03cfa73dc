#include "generation/RedcapExport.h"

#include "strata/RedcapTables.h"
#include "strata/StratumSeed.h"

namespace sortilex {

bool RedcapTableDestination::deliver(ListingJob job) {
  writeRedcapTableFile(m_path, job, RedcapCodes{job.settings.RedcapField, job.settings.GroupCodes});
  return true;
}

bool exportRedcapTables(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
                        const AlphaNumTable& table, GenerationFrontEnd& frontEnd,
                        const std::string& prefix, bool* recordFailed) {
  RandomizationSettings& settings = model.settings();
  bool failedRecord = false;
  Generation production(model, options, messages, table);
  production.makeRedcapTable();
  RedcapTableDestination productionTable(redcapTablePath(prefix, false));
  if (!production.run(frontEnd, productionTable)) return false;
  failedRecord = production.recordFailed();

  // The seed choice is the user's; the development table only borrows the slot.
  const std::optional<uint64_t> choice = settings.ListSeed;
  settings.ListSeed = developmentSeed(*production.madeSeed());
  Generation development(model, options, messages, table);
  development.makeRedcapTable();
  RedcapTableDestination developmentTable(redcapTablePath(prefix, true));
  ConfirmedOptionsFrontEnd confirmed(frontEnd, messages);
  const bool made = development.run(confirmed, developmentTable);
  settings.ListSeed = choice;
  failedRecord = failedRecord || development.recordFailed();
  if (recordFailed) *recordFailed = failedRecord;
  return made;
}

std::string redcapPrefixForPath(const std::string& path) {
  if (path.size() < 4) return path;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return end == ".csv" ? path.substr(0, path.size() - 4) : path;
}

}  // namespace sortilex
