#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generation/MadeList.h"
#include "output/Listings.h"
#include "strata/CsvListing.h"

namespace sortilex {

/// The bytes of a made list's listing of a format: output/Listings.h's four, or the strata's
/// CSV listing in csvForm. Raise SortilexError.
std::string listingBytes(const MadeList& made, ListingFormat format,
                         CsvForm csvForm = CsvForm::Guarded);
/// The REDCap allocation table of a made list (its settings' field, group codes, strata and
/// concealment).
std::string redcapTableBytes(const MadeList& made);

/// The desktop program's and the tool's choice by file name: htm, txt or csv (any case), as the
/// last three letters say; nullopt for another name.
std::optional<ListingFormat> fileFormatForPath(std::string_view path);

}  // namespace sortilex
