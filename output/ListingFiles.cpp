#include "output/Listings.h"

#include "util/AtomicFile.h"
#include "util/SortilexError.h"

namespace sortilex {

ListingKind listingKindForPath(std::string_view path) {
  if (path.size() < 3) return ListingKind::Refused;
  std::string last(path.substr(path.size() - 3));
  for (char& c : last) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (last == "HTM") return ListingKind::Html;
  if (last == "TXT") return ListingKind::Text;
  if (last == "CSV") return ListingKind::Csv;
  return ListingKind::Refused;
}

namespace {

/// Passes a stratum's walk on; its last block ends the list only in the last stratum.
class StratumWalkSink : public ListingSink {
 public:
  explicit StratumWalkSink(ListingSink& sink) : m_sink(sink) {}
  void blockStart(int n) override { m_sink.blockStart(n); }
  void cell(int column, std::string_view code, std::string_view group) override {
    m_sink.cell(column, code, group);
  }
  void blankCell(int column) override { m_sink.blankCell(column); }
  void newRow() override { m_sink.newRow(); }
  void blockEnd(int n, bool last) override { m_sink.blockEnd(n, last && lastStratum); }
  bool lastStratum = false;

 private:
  ListingSink& m_sink;
};

/// Puts the list's schedule back after the strata's walks, however they end.
class ScheduleRestore {
 public:
  explicit ScheduleRestore(RandomizationSettings& settings)
      : m_settings(settings), m_schedule(settings.Schedule) {}
  ~ScheduleRestore() { m_settings.Schedule = std::move(m_schedule); }
  ScheduleRestore(const ScheduleRestore&) = delete;
  ScheduleRestore& operator=(const ScheduleRestore&) = delete;

 private:
  RandomizationSettings& m_settings;
  BlockSchedule m_schedule;
};

void walk(ListingJob job, ListingSink& sink) { walkListing(job, sink); }

}  // namespace

void walkListing(ListingJob job, ListingSink& sink) {
  if (!job.strata) {
    WalkBlocks(job.settings, job.codes, job.random, job.messages, sink);
    return;
  }
  const ScheduleRestore restore(job.settings);
  StratumWalkSink stratumSink(sink);
  const std::vector<StratumPart>& parts = *job.strata;
  for (size_t k = 0; k < parts.size(); ++k) {
    const StratumPart& part = parts[k];
    sink.beginStratum(static_cast<int>(k) + 1, part.label);
    stratumSink.lastStratum = k + 1 == parts.size();
    job.settings.Schedule = part.schedule;
    WalkBlocks(job.settings, part.codes, *part.random, job.messages, stratumSink);
  }
}

void writeTextListing(std::ostream& out, ListingJob job) {
  TextListing listing(out, job.settings.Columns, TextListing::Variant::File);
  walk(job, listing);
}

void writeWindowListing(std::ostream& out, ListingJob job) {
  TextListing listing(out, job.settings.Columns, TextListing::Variant::Window);
  walk(job, listing);
}

void writeHtmlListing(std::ostream& out, ListingJob job) {
  HtmlListing listing(out, job.settings.TableBorder, job.settings.CellSpacing);
  listing.begin();
  walk(job, listing);
  listing.end();
}

std::string clipboardListingText(ListingJob job) {
  std::string text;
  ClipboardListing listing(text, job.settings.Columns);
  walk(job, listing);
  return text;
}

void writeListing(ListingFormat format, std::ostream& out, ListingJob job) {
  switch (format) {
    case ListingFormat::Html:
      writeHtmlListing(out, job);
      return;
    case ListingFormat::Text:
      writeTextListing(out, job);
      return;
    case ListingFormat::Window:
      writeWindowListing(out, job);
      return;
    case ListingFormat::Clipboard: {
      const std::string text = clipboardListingText(job);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      return;
    }
    case ListingFormat::Csv:
      break;
  }
  throw invalidPropertyValueError("writeListing");
}

void writeListingFile(ListingFormat format, const std::string& path, ListingJob job) {
  switch (format) {
    case ListingFormat::Html:
      GenerateHtm(path, job);
      return;
    case ListingFormat::Text:
      GenerateText(path, job);
      return;
    case ListingFormat::Window:
      writeWindowFile(path, job);
      return;
    case ListingFormat::Clipboard:
      writeFileAtomically(
          path, [&](std::ostream& out) { writeListing(format, out, job); }, "OutputToClipBoard");
      return;
    case ListingFormat::Csv:
      break;
  }
  throw invalidPropertyValueError("writeListingFile");
}

void GenerateText(const std::string& path, ListingJob job) {
  writeFileAtomically(
      path, [&](std::ostream& out) { writeTextListing(out, job); }, "GenerateText");
}

void GenerateHtm(const std::string& path, ListingJob job) {
  writeFileAtomically(
      path, [&](std::ostream& out) { writeHtmlListing(out, job); }, "GenerateHtm");
}

void writeWindowFile(const std::string& path, ListingJob job) {
  writeFileAtomically(
      path, [&](std::ostream& out) { writeWindowListing(out, job); }, "OutputToWindow");
}

}  // namespace sortilex
