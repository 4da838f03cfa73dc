// SPDX-License-Identifier: GPL-3.0-or-later
#include "strata/CsvListing.h"

#include "strata/SubjectRows.h"

namespace sortilex {

// Builds CSV text with CR LF record ends. Text cells go through appendCsvText, which may prefix an
// apostrophe, then appendCsvField, which quotes where needed. writeCsvListing takes its header
// from csvTextRecord, then appends the subject rows to the same string, writing numbers unquoted.
void appendCsvField(std::string& line, std::string_view field, CsvForm form) {
  const char* const special = form == CsvForm::Guarded ? ",\"\r\n\t" : ",\"\r\n";
  if (field.find_first_of(special) == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    // A quote inside a quoted field is doubled, so a"b is stored as "a""b".
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// Looks at the first character only; an empty text never matches.
bool startsLikeAFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\0':
      return true;
    default:
      return false;
  }
}

void appendCsvText(std::string& line, std::string_view text, CsvForm form) {
  if (form == CsvForm::Guarded && startsLikeAFormula(text)) {
    // The apostrophe is added before quoting and so lands inside the quotes: =A1,2 becomes
    // "'=A1,2". A text such as -5 becomes '-5.
    appendCsvField(line, "'" + std::string(text), form);
  } else {
    appendCsvField(line, text, form);
  }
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

std::string csvTextRecord(const std::vector<std::string>& texts, CsvForm form) {
  std::string line;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) line += ',';
    appendCsvText(line, texts[k], form);
  }
  line += "\r\n";
  return line;
}

void writeCsvListing(std::ostream& out, const RandomList& list, const Stratification& strata,
                     CsvForm form) {
  std::vector<std::string> header;
  // Must test the same condition as the row code below, or header and rows would differ in column
  // count.
  if (strata.stratified()) {
    header.push_back("stratum");
    for (const StratumFactor& factor : strata.factors) header.push_back(factor.name);
  }
  for (const char* name :
       {"block", "block_size", "position", "subject", "code", "group_number", "group"}) {
    header.push_back(name);
  }
  std::string text = csvTextRecord(header, form);
  forEachSubjectRow(list, [&](const SubjectRow& row) {
    if (strata.stratified()) {
      text += std::to_string(row.stratum);
      for (size_t f = 0; f < strata.factors.size(); ++f) {
        text += ',';
        // Levels are zero-based indexes in factor order; at() throws on a missing or out-of-range
        // one.
        const size_t level = static_cast<size_t>(row.levels->at(f));
        appendCsvText(text, strata.factors[f].levels.at(level).name, form);
      }
      text += ',';
    }
    for (const int number : {row.block, row.blockSize, row.position, row.subject}) {
      text += std::to_string(number);
      text += ',';
    }
    appendCsvText(text, row.code, form);
    text += ',';
    text += std::to_string(row.groupNumber);
    text += ',';
    appendCsvText(text, row.group, form);
    text += "\r\n";
  });
  // Written in one go at the end, so an exception while building rows leaves the stream untouched.
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace sortilex
