#include "strata/CsvListing.h"

#include "strata/SubjectRows.h"

namespace sortilex {

void appendCsvField(std::string& line, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) line += ',';
    appendCsvField(line, fields[k]);
  }
  line += "\r\n";
  return line;
}

void writeCsvListing(std::ostream& out, const RandomList& list, const Stratification& strata) {
  std::vector<std::string> header;
  if (strata.stratified()) {
    header.push_back("stratum");
    for (const StratumFactor& factor : strata.factors) header.push_back(factor.name);
  }
  for (const char* name :
       {"block", "block_size", "position", "subject", "code", "group_number", "group"}) {
    header.push_back(name);
  }
  std::string text = csvRecord(header);
  forEachSubjectRow(list, [&](const SubjectRow& row) {
    if (strata.stratified()) {
      text += std::to_string(row.stratum);
      for (size_t f = 0; f < strata.factors.size(); ++f) {
        text += ',';
        const size_t level = static_cast<size_t>(row.levels->at(f));
        appendCsvField(text, strata.factors[f].levels.at(level).name);
      }
      text += ',';
    }
    for (const int number : {row.block, row.blockSize, row.position, row.subject}) {
      text += std::to_string(number);
      text += ',';
    }
    appendCsvField(text, row.code);
    text += ',';
    text += std::to_string(row.groupNumber);
    text += ',';
    appendCsvField(text, row.group);
    text += "\r\n";
  });
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace sortilex
