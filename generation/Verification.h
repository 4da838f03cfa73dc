#pragma once

#include <string>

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

/// The list a record describes, made again; raises std::runtime_error with the messages the
/// generation gave when it cannot be made.
std::string regenerateListing(const struct ListingRecord& record);

}  // namespace sortilex
