#pragma once

#include <ostream>
#include <string>

#include "output/Listings.h"

namespace sortilex {

/// Every rendering of a list, CSV included: output/Listings.h's four and the strata's CSV
/// listing. Raise SortilexError; a file is written atomically.
void writeListingAs(ListingFormat format, std::ostream& out, ListingJob job);
void writeListingFileAs(ListingFormat format, const std::string& path, ListingJob job);

/// The desktop program's and the tool's choice by file name: htm, txt or csv (any case), as the
/// last three letters say; nullopt for another name.
std::optional<ListingFormat> fileFormatForPath(std::string_view path);

}  // namespace sortilex
