#include "output/Listings.h"

#include "util/AtomicFile.h"

namespace sortilex {

ListingKind listingKindForPath(std::string_view path) {
  if (path.size() < 3) return ListingKind::Refused;
  std::string last(path.substr(path.size() - 3));
  for (char& c : last) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (last == "HTM") return ListingKind::Html;
  if (last == "TXT") return ListingKind::Text;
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

 private:
  ListingSink& m_first;
  ListingSink& m_second;
};

void walk(ListingJob job, ListingSink& sink) {
  if (!job.observer) {
    WalkBlocks(job.settings, job.codes, job.random, job.messages, sink, job.progress);
    return;
  }
  TeeSink tee(sink, *job.observer);
  WalkBlocks(job.settings, job.codes, job.random, job.messages, tee, job.progress);
}

}  // namespace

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
  }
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
  }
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
