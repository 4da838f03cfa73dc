#pragma once

#include <string>

#include "generation/Generation.h"

namespace sortilex {

/// Writes the two REDCap allocation tables, PREFIX_production.csv from the list seed and then
/// PREFIX_development.csv from developmentSeed of it, each with its record when records are
/// on. The front end's options step runs once, for the production table; the development
/// table is made with the options it confirmed (ConfirmedOptionsFrontEnd), on its own seed,
/// whose strata follow it as a list's follow its seed. The settings' seed choice is left as it
/// was. True when both tables were written; false after a refusal or a failure, reported
/// through messages (a production table already written stays).
/// The randomisation field is the settings' RedcapField.
bool exportRedcapTables(PlainSettingsModel& model, OptionsState& options, MessageSink& messages,
                        const AlphaNumTable& table, GenerationFrontEnd& frontEnd,
                        const std::string& prefix, bool* recordFailed = nullptr);

/// The prefix of the tables for a file name chosen in a save dialog: the name without a final
/// ".csv" (any case).
std::string redcapPrefixForPath(const std::string& path);

/// Where the tables go: a file each, written atomically, named by redcapTablePath.
class RedcapTableDestination : public ListingDestination {
 public:
  explicit RedcapTableDestination(std::string path) : m_path(std::move(path)) {}
  bool deliver(ListingJob job) override;
  std::optional<ListingFile> writtenFile() const override {
    return ListingFile{m_path, ListingFormat::Csv};
  }

 private:
  std::string m_path;
};

}  // namespace sortilex
