// SPDX-License-Identifier: GPL-3.0-or-later
#include "blinding/SiteList.h"

#include "output/Listings.h"
#include "strata/CsvListing.h"
#include "util/SortilexError.h"

namespace sortilex {

namespace {

// Writes a list's subjects and allocation numbers as CSV, HTML or plain text, and supplies the two
// headings that mark a listing as the unblinding key. The three writers share one walk, which
// checks the indexes and calls back at each new stratum, subject and block end. Their callbacks
// append to a string that goes to the stream and is emptied at every block end, so memory follows
// the block size, not the list's. A last put after the walk sends what remains.
constexpr const char* kSource = "SiteList";
constexpr std::string_view kLineEnd = "\r\n";
// Width of the subject column, gap included: "Subject" plus three spaces in the text heading, so
// the two must change together.
constexpr size_t kSubjectColumn = 10;

/// Calls onStratum(index) before the first subject of each stratum (once, index 0, for a list
/// without strata) and onSubject(subject, code) for every subject in list order; flush() after
/// every block, so a writer hands the stream a block's rows at a time.
template <typename OnStratum, typename OnSubject, typename Flush>
void walkSubjects(const RandomList& list, OnStratum onStratum, OnSubject onSubject, Flush flush) {
  int stratum = -1;
  for (const ListBlock& block : list.blocks) {
    if (block.stratum != stratum) {
      stratum = block.stratum;
      // Checked before onStratum, so the callbacks can index list.strata without a check of their
      // own.
      if (list.stratified() && static_cast<size_t>(stratum) >= list.strata.size()) {
        throw subscriptError(kSource);
      }
      onStratum(stratum);
    }
    for (int k = 0; k < block.size(); ++k) {
      const int32_t subject = block.firstSubject + k;
      // Subjects count from 1 and index codes directly, so codes needs one element more than the
      // highest subject: size 5 serves subjects 1 to 4. An error here comes after earlier blocks
      // have been flushed.
      if (subject < 1 || static_cast<size_t>(subject) >= list.codes.size()) {
        throw subscriptError(kSource);
      }
      onSubject(subject, list.codes[static_cast<size_t>(subject)]);
    }
    flush();
  }
}

void put(std::ostream& out, std::string& buffer) {
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.clear();
}

/// The stratum and level-name fields that begin each row of a stratum, comma ended.
std::string csvStratumFields(const RandomList& list, const Stratification& strata, int index) {
  const ListStratum& stratum = list.strata[static_cast<size_t>(index)];
  // One level per factor keeps the row's fields under the header's factor columns.
  if (stratum.levels.size() != strata.factors.size()) throw subscriptError(kSource);
  std::string fields = std::to_string(index + 1);
  for (size_t f = 0; f < strata.factors.size(); ++f) {
    const auto& levels = strata.factors[f].levels;
    const int level = stratum.levels[f];
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) throw subscriptError(kSource);
    fields += ',';
    appendCsvText(fields, levels[static_cast<size_t>(level)].name);
  }
  fields += ',';
  return fields;
}

}  // namespace

void writeSiteListCsv(std::ostream& out, const RandomList& list, const Stratification& strata) {
  std::vector<std::string> header;
  if (list.stratified()) {
    header.push_back("stratum");
    for (const StratumFactor& factor : strata.factors) header.push_back(factor.name);
  }
  header.push_back("subject");
  header.push_back("allocation_number");
  std::string buffer = csvTextRecord(header);
  std::string prefix;
  walkSubjects(
      list,
      [&](int index) {
        // Built once per stratum and reused for its rows; without strata it stays empty and rows
        // begin with the subject.
        if (list.stratified()) prefix = csvStratumFields(list, strata, index);
      },
      [&](int32_t subject, const std::string& code) {
        buffer += prefix;
        buffer += std::to_string(subject);
        buffer += ',';
        appendCsvField(buffer, code);
        buffer += kLineEnd;
      },
      [&] { put(out, buffer); });
  // Sends the header when the list has no blocks; otherwise the first flush has taken it along.
  put(out, buffer);
}

void writeSiteListHtml(std::ostream& out, const RandomList& list, std::string_view title) {
  constexpr std::string_view kTableEnd = "</table>\r\n";
  std::string buffer =
      "<html><head><title>Site list</title></head><body style='font-family:Arial'>\r\n";
  if (!title.empty()) buffer += "<h1>" + htmlEscape(title) + "</h1>\r\n";
  bool tableOpen = false;
  walkSubjects(
      list,
      [&](int index) {
        // A new stratum closes the table before it; the last one is closed after the walk, and an
        // empty list gets no table.
        if (tableOpen) buffer += kTableEnd;
        if (list.stratified()) {
          buffer +=
              "<h3>" + htmlEscape(list.strata[static_cast<size_t>(index)].label) + "</h3>\r\n";
        }
        buffer +=
            "<table border='1' cellspacing='0'>\r\n"
            "<tr><th>Subject</th><th>Allocation number</th></tr>\r\n";
        tableOpen = true;
      },
      [&](int32_t subject, const std::string& code) {
        buffer += "<tr><td>";
        buffer += std::to_string(subject);
        buffer += "</td><td>";
        buffer += htmlEscape(code);
        buffer += "</td></tr>\r\n";
      },
      [&] { put(out, buffer); });
  if (tableOpen) buffer += kTableEnd;
  buffer += "</body></html>\r\n";
  put(out, buffer);
}

void writeSiteListText(std::ostream& out, const RandomList& list, std::string_view title) {
  std::string buffer;
  if (!title.empty()) buffer.append(title).append(kLineEnd).append(kLineEnd);
  bool first = true;
  walkSubjects(
      list,
      [&](int index) {
        if (!first) buffer += kLineEnd;
        first = false;
        if (list.stratified()) {
          buffer.append(list.strata[static_cast<size_t>(index)].label).append(kLineEnd);
        }
        buffer.append("Subject   Allocation number").append(kLineEnd);
      },
      [&](int32_t subject, const std::string& code) {
        const std::string number = std::to_string(subject);
        buffer += number;
        // Pads to the column width: subject 7 gets nine spaces, 123 gets seven. A ten-digit number
        // still gets one, and testing first keeps the unsigned subtraction from wrapping.
        buffer.append(kSubjectColumn > number.size() ? kSubjectColumn - number.size() : 1, ' ');
        buffer.append(code).append(kLineEnd);
      },
      [&] { put(out, buffer); });
  put(out, buffer);
}

std::string unblindingKeyHtmlHeading() {
  return "<h2>" + std::string(kUnblindingKeyLine) + "</h2>\r\n";
}

std::string unblindingKeyTextHeading() { return std::string(kUnblindingKeyLine) + "\r\n\r\n"; }

}  // namespace sortilex
