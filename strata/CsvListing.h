#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "output/Listings.h"
#include "strata/SubjectRows.h"

namespace sortilex {

/// Appends one field of an RFC 4180 record: as it is, or in double quotes with its quotes
/// doubled when it holds a comma, a quote, a CR or an LF. Bytes are copied unchanged (UTF-8 in,
/// UTF-8 out).
void appendCsvField(std::string& line, std::string_view field);

/// One record: the fields joined by commas, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

/// The CSV listing: UTF-8 without byte order mark, CR LF, a header and one row per subject in
/// list order. Columns: "stratum" and one per factor (headed by its name, holding the level's
/// name) only when the list is stratified, then "block", "block_size", "position", "subject",
/// "code", "group_number", "group". The header is written by the constructor, each block's
/// rows at its end; write errors are the stream's.
class CsvListing : public SubjectRows {
 public:
  CsvListing(std::ostream& out, const RandomizationSettings& settings,
             const Stratification& strata);

 protected:
  void subjectRow(const SubjectRow& row) override;
  void blockDone() override;

 private:
  std::ostream& m_out;
  std::string m_buffer;  // the current block's rows
};

/// The CSV listing of a job (its strata from settings.Strata), into a stream or a file written
/// atomically; raise SortilexError.
void writeCsvListing(std::ostream& out, ListingJob job);
void writeCsvListingFile(const std::string& path, ListingJob job);

}  // namespace sortilex
