// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/RandomizationSettings.h"
#include "generation/MadeList.h"
#include "output/ListingRecord.h"
#include "report/AllocationList.h"
#include "report/BalanceFigures.h"
#include "util/Minisign.h"

namespace sortilex {

/// How a verification ended: 0 identical, 1 a difference (or a record of another generator
/// version), 2 an unreadable listing or an unreadable or malformed record.
struct Verification {
  int status = 2;
  std::string message;  // the one line of a success, or what is wrong
};

/// Checks a listing file against its record (recordPath empty: LISTING.record.json): the
/// SHA-256, then the list made again from the record's settings, options and seed, byte for
/// byte.
Verification verifyListing(const std::string& listingPath, const std::string& recordPath);

/// verifyListing, then the signature beside the record: with trusted keys given, one of them
/// must have signed this record (a signature missing, unreadable, invalid or another key's fails
/// the verification); with none, the message only tells whether and by which key it is signed.
Verification verifySignedListing(const std::string& listingPath, const std::string& recordPath,
                                 const std::vector<PublicKey>& trusted);

/// The list a record describes, made again and rendered as the record's kind, with the
/// figures of its balance report when asked.
struct RegeneratedList {
  std::string bytes;
  MadeList made;
  std::optional<BalanceFigures> figures;
};

/// Makes the list again; raises std::runtime_error with the messages the generation gave when
/// it cannot be made.
RegeneratedList regenerateListing(const ListingRecord& record, bool withFigures);

/// verifyListing that also hands out the record of a listing it verified.
Verification verifyAndKeep(const std::string& listingPath, const std::string& recordPath,
                           ListingRecord* kept);

/// `report LISTING [RECORD]`: verifies the listing as verifyListing does, then writes its
/// balance report beside it (and its figures as JSON to jsonPath when not empty, "-" to
/// jsonOut), as one file set that may name neither the listing, its record nor reserved.
Verification reportOfListing(const std::string& listingPath, const std::string& recordPath,
                             const std::string& jsonPath, std::ostream& jsonOut,
                             const std::vector<std::string>& reserved = {});

}  // namespace sortilex
