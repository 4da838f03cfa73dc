#include "strata/CsvListing.h"

#include "util/AtomicFile.h"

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

CsvListing::CsvListing(std::ostream& out, const RandomizationSettings& settings,
                       const Stratification& strata)
    : SubjectRows(settings, strata), m_out(out) {
  std::vector<std::string> header;
  if (strata.stratified()) {
    header.push_back("stratum");
    for (const StratumFactor& factor : strata.factors) header.push_back(factor.name);
  }
  for (const char* name :
       {"block", "block_size", "position", "subject", "code", "group_number", "group"}) {
    header.push_back(name);
  }
  m_out << csvRecord(header);
}

void CsvListing::subjectRow(const SubjectRow& row) {
  const Stratification& strata = this->strata();
  if (strata.stratified()) {
    m_buffer += std::to_string(row.stratum);
    for (size_t f = 0; f < strata.factors.size(); ++f) {
      m_buffer += ',';
      const size_t level = static_cast<size_t>((*row.levels)[f]);
      appendCsvField(m_buffer, strata.factors[f].levels[level].name);
    }
    m_buffer += ',';
  }
  for (const int number : {row.block, row.blockSize, row.position, row.subject}) {
    m_buffer += std::to_string(number);
    m_buffer += ',';
  }
  appendCsvField(m_buffer, row.code);
  m_buffer += ',';
  m_buffer += std::to_string(row.groupNumber);
  m_buffer += ',';
  appendCsvField(m_buffer, row.group);
  m_buffer += "\r\n";
}

void CsvListing::blockDone() {
  m_out << m_buffer;
  m_buffer.clear();
}

void writeCsvListing(std::ostream& out, ListingJob job) {
  CsvListing listing(out, job.settings, job.settings.Strata);
  walkListing(job, listing);
}

void writeCsvListingFile(const std::string& path, ListingJob job) {
  writeFileAtomically(
      path, [&](std::ostream& out) { writeCsvListing(out, job); }, "GenerateCsv");
}

}  // namespace sortilex
