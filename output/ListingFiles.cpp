#include "output/Listings.h"

#include <optional>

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

/// Hands every event of the walk to the listing and to an observer.
class TeeSink : public ListingSink {
 public:
  TeeSink(ListingSink& first, ListingSink& second) : m_first(first), m_second(second) {}
  void blockStart(int blockNumber) override {
    m_first.blockStart(blockNumber);
    m_second.blockStart(blockNumber);
  }
  void cell(int column, std::string_view code, std::string_view groupName) override {
    m_first.cell(column, code, groupName);
    m_second.cell(column, code, groupName);
  }
  void blankCell(int column) override {
    m_first.blankCell(column);
    m_second.blankCell(column);
  }
  void newRow() override {
    m_first.newRow();
    m_second.newRow();
  }
  void blockEnd(int blockNumber, bool lastBlock) override {
    m_first.blockEnd(blockNumber, lastBlock);
    m_second.blockEnd(blockNumber, lastBlock);
  }
  void beginStratum(int stratum, const std::string& label) override {
    m_first.beginStratum(stratum, label);
    m_second.beginStratum(stratum, label);
  }

 private:
  ListingSink& m_first;
  ListingSink& m_second;
};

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

/// A stratum's share of the progress of the whole list.
class StratumProgress : public WalkProgress {
 public:
  StratumProgress(WalkProgress& whole, uint64_t before, uint64_t total)
      : m_whole(whole), m_before(before), m_total(total) {}
  bool proceed(uint64_t done, uint64_t) override {
    return m_whole.proceed(m_before + done, m_total);
  }

 private:
  WalkProgress& m_whole;
  uint64_t m_before;
  uint64_t m_total;
};

void walk(ListingJob job, ListingSink& sink) {
  if (!job.observer) {
    walkListing(job, sink);
    return;
  }
  TeeSink tee(sink, *job.observer);
  walkListing(job, tee);
}

}  // namespace

void walkListing(ListingJob job, ListingSink& sink) {
  if (!job.strata) {
    WalkBlocks(job.settings, job.codes, job.random, job.messages, sink, job.progress);
    return;
  }
  const ScheduleRestore restore(job.settings);
  StratumWalkSink stratumSink(sink);
  const std::vector<StratumPart>& parts = *job.strata;
  uint64_t total = 0;
  for (const StratumPart& part : parts) total += shuffleWork(part.schedule);
  uint64_t before = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const StratumPart& part = parts[k];
    sink.beginStratum(static_cast<int>(k) + 1, part.label);
    stratumSink.lastStratum = k + 1 == parts.size();
    job.settings.Schedule = part.schedule;
    std::optional<StratumProgress> progress;
    if (job.progress) progress.emplace(*job.progress, before, total);
    WalkBlocks(job.settings, part.codes, *part.random, job.messages, stratumSink,
               progress ? &*progress : nullptr);
    before += shuffleWork(part.schedule);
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
