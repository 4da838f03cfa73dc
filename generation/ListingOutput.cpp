#include "generation/ListingOutput.h"

#include "strata/CsvListing.h"

namespace sortilex {

void writeListingAs(ListingFormat format, std::ostream& out, ListingJob job) {
  if (format == ListingFormat::Csv) {
    writeCsvListing(out, job);
    return;
  }
  writeListing(format, out, job);
}

void writeListingFileAs(ListingFormat format, const std::string& path, ListingJob job) {
  if (format == ListingFormat::Csv) {
    writeCsvListingFile(path, job);
    return;
  }
  writeListingFile(format, path, job);
}

std::optional<ListingFormat> fileFormatForPath(std::string_view path) {
  switch (listingKindForPath(path)) {
    case ListingKind::Html:
      return ListingFormat::Html;
    case ListingKind::Text:
      return ListingFormat::Text;
    case ListingKind::Csv:
      return ListingFormat::Csv;
    case ListingKind::Refused:
      break;
  }
  return std::nullopt;
}

}  // namespace sortilex
