#include "strata/RedcapTables.h"

#include "strata/CsvListing.h"
#include "util/AtomicFile.h"

namespace sortilex {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string groupCode(const RedcapCodes& codes, int groupNumber) {
  const size_t index = static_cast<size_t>(groupNumber - 1);
  if (index < codes.groupCodes.size() && !codes.groupCodes[index].empty()) {
    return codes.groupCodes[index];
  }
  return std::to_string(groupNumber);
}

std::optional<std::string> groupCodesProblem(const Stratification& strata,
                                             const std::vector<std::string>& groupNames,
                                             const std::vector<std::string>& groupCodes) {
  std::vector<std::string> fields;
  for (const StratumFactor& factor : strata.factors) {
    if (factor.dataAccessGroup || factor.fieldName.empty()) continue;
    for (const std::string& field : fields) {
      if (field == factor.fieldName) {
        return "The REDCap field name " + quoted(field) + " is used twice.";
      }
    }
    fields.push_back(factor.fieldName);
  }
  if (groupCodes.size() > groupNames.size()) {
    return "There are " + std::to_string(groupCodes.size()) + " group codes for " +
           std::to_string(groupNames.size()) + " distinct group names.";
  }
  for (size_t g = 0; g < groupCodes.size(); ++g) {
    const std::string& code = groupCodes[g];
    if (!code.empty() && !isRedcapChoiceCode(code)) {
      return "The code " + quoted(code) + " of group " + quoted(groupNames[g]) +
             " is no REDCap choice code: a whole number, or up to 100 letters, digits and "
             "underscores.";
    }
  }
  const RedcapCodes codes{"", groupCodes};
  for (size_t g = 0; g < groupNames.size(); ++g) {
    for (size_t h = 0; h < g; ++h) {
      const std::string code = groupCode(codes, static_cast<int>(g) + 1);
      if (code == groupCode(codes, static_cast<int>(h) + 1)) {
        return "Groups " + quoted(groupNames[h]) + " and " + quoted(groupNames[g]) +
               " have the same code " + quoted(code) + ".";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> redcapTablesProblem(const Stratification& strata,
                                               const std::vector<std::string>& groupNames,
                                               const RedcapCodes& codes) {
  if (std::optional<std::string> problem = strataProblem(strata)) return problem;
  if (!isRedcapFieldName(codes.randomisationField)) {
    return "The randomisation field name " + quoted(codes.randomisationField) +
           " is not a REDCap field name: lower-case letters, digits and underscores, starting "
           "with a letter, at most 100 characters.";
  }
  for (const StratumFactor& factor : strata.factors) {
    if (factor.dataAccessGroup) continue;
    if (factor.fieldName.empty()) {
      return "Factor " + quoted(factor.name) + " needs its REDCap field name.";
    }
    if (factor.fieldName == codes.randomisationField) {
      return "The REDCap field name " + quoted(factor.fieldName) + " is used twice.";
    }
  }
  return groupCodesProblem(strata, groupNames, codes.groupCodes);
}

std::vector<std::string> redcapHeader(const Stratification& strata, const RedcapCodes& codes) {
  std::vector<std::string> header{codes.randomisationField};
  for (const StratumFactor& factor : strata.factors) {
    if (!factor.dataAccessGroup) header.push_back(factor.fieldName);
  }
  if (strata.dataAccessGroupFactor() >= 0) header.push_back(kRedcapDataAccessGroupColumn);
  return header;
}

std::string redcapTablePath(const std::string& prefix, bool development) {
  return prefix + (development ? "_development.csv" : "_production.csv");
}

void writeRedcapTable(std::ostream& out, const RandomList& list, const Stratification& strata,
                      const RedcapCodes& codes) {
  const int dataAccessGroup = strata.dataAccessGroupFactor();
  std::vector<std::string> groupCodes;
  const size_t distinct = distinctGroupNames(list).size();
  for (size_t g = 0; g < distinct; ++g) groupCodes.push_back(groupCode(codes, static_cast<int>(g) + 1));
  std::string text = csvRecord(redcapHeader(strata, codes));
  const std::vector<StratumFactor>& factors = strata.factors;
  forEachSubjectRow(list, [&](const SubjectRow& row) {
    appendCsvField(text, groupCodes[static_cast<size_t>(row.groupNumber - 1)]);
    for (size_t f = 0; f < factors.size(); ++f) {
      if (static_cast<int>(f) == dataAccessGroup) continue;
      text += ',';
      appendCsvField(text, levelCode(factors[f], static_cast<size_t>(row.levels->at(f))));
    }
    if (dataAccessGroup >= 0) {
      const size_t f = static_cast<size_t>(dataAccessGroup);
      text += ',';
      appendCsvField(text, levelCode(factors[f], static_cast<size_t>(row.levels->at(f))));
    }
    text += "\r\n";
  });
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace sortilex
