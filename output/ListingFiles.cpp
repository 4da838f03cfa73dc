// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/Listings.h"

#include <optional>

#include "util/AtomicFile.h"
#include "util/SortilexError.h"

namespace sortilex {

// Picks a listing kind from the last three characters of a path, and writes a random list as text,
// window, HTML or clipboard output. The four writers share one pattern: build the sink for their
// form, then hand it to walkList with the list and the column count. writeListing chooses among
// them by format.
ListingKind listingKindForPath(std::string_view path) {
  // A shorter path would make size() - 3 wrap round to a huge offset.
  if (path.size() < 3) return ListingKind::Refused;
  // No dot is looked for: "plan.htm" gives HTM, while "plan.html" gives TML and is refused.
  std::string last(path.substr(path.size() - 3));
  for (char& c : last) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (last == "HTM") return ListingKind::Html;
  if (last == "TXT") return ListingKind::Text;
  if (last == "CSV") return ListingKind::Csv;
  return ListingKind::Refused;
}

void writeTextListing(std::ostream& out, const RandomList& list, const ListingLayout& layout) {
  TextListing listing(out, layout.columns, TextListing::Variant::File);
  listing.setHeading(layout.heading);
  listing.setTitle(layout.title);
  walkList(list, layout.columns, listing);
}

void writeWindowListing(std::ostream& out, const RandomList& list, const ListingLayout& layout) {
  TextListing listing(out, layout.columns, TextListing::Variant::Window);
  walkList(list, layout.columns, listing);
}

void writeHtmlListing(std::ostream& out, const RandomList& list, const ListingLayout& layout) {
  HtmlListing listing(out, layout.tableBorder, layout.cellSpacing);
  listing.setHeading(layout.heading);
  listing.setTitle(layout.title);
  // begin() and end() enclose the walk, and the heading and title are set before begin().
  listing.begin();
  walkList(list, layout.columns, listing);
  listing.end();
}

std::string clipboardListingText(const RandomList& list, const ListingLayout& layout) {
  std::string text;
  // The sink gets the string that is returned, so the walk has to finish first.
  ClipboardListing listing(text, layout.columns);
  walkList(list, layout.columns, listing);
  return text;
}

void writeListing(ListingFormat format, std::ostream& out, const RandomList& list,
                  const ListingLayout& layout) {
  switch (format) {
    case ListingFormat::Html:
      writeHtmlListing(out, list, layout);
      return;
    case ListingFormat::Text:
      writeTextListing(out, list, layout);
      return;
    case ListingFormat::Window:
      writeWindowListing(out, list, layout);
      return;
    case ListingFormat::Clipboard: {
      const std::string text = clipboardListingText(list, layout);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      return;
    }
    // Csv leaves the switch for the throw below, before anything is written to out.
    case ListingFormat::Csv:
      break;
  }
  throw invalidPropertyValueError("writeListing");
}

}  // namespace sortilex
