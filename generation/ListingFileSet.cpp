// SPDX-License-Identifier: GPL-3.0-or-later
#include "generation/ListingFileSet.h"

#include <filesystem>
#include <memory>

#include "generation/BlindedOutputs.h"
#include "generation/ListingReport.h"
#include "output/ListingRecord.h"
#include "output/RecordSignature.h"
#include "report/AllocationList.h"
#include "util/AtomicFile.h"
#include "util/Sha256.h"

namespace sortilex {

namespace {

// Turns listings into one FileSet: the listings themselves, the key and envelope files of blinded
// ones, then records, signatures and reports, plus the earlier companions to remove.
// writeListingSet first only queues closures; they run inside writeFileSet and hand sizes, digests
// and record bytes to one another through a shared vector holding one Digest per listing. Queue
// order therefore matters: listings and blinded members fill the digests, records read them, and a
// signature reads the bytes its record left behind. The path helpers derive companion names from
// the listing path, so a caller can look for collisions beforehand.
constexpr const char* kSource = "ListingFiles";

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string signaturePathFor(const std::string& listingPath) {
  return recordSignaturePathFor(recordPathFor(listingPath));
}

std::vector<std::string> companionPathsFor(const std::string& listingPath) {
  return {recordPathFor(listingPath), reportPathFor(listingPath), signaturePathFor(listingPath)};
}

// Gives an upper bound, not the exact outcome: record, report, signature and blinded names are
// included whatever companions.records, reports or signingKey say, since a set removes those it
// does not write. The listing paths come first, then each listing's companions in turn.
std::vector<std::string> listingSetPaths(const std::vector<std::string>& listingPaths,
                                         const SetCompanions& companions) {
  std::vector<std::string> paths = listingPaths;
  for (const std::string& listing : listingPaths) {
    for (const std::string& companion : companionPathsFor(listing)) paths.push_back(companion);
    // Written by a blinded set, removed by any other.
    for (const std::string& member : blindedPathsFor(listing)) paths.push_back(member);
  }
  if (!companions.reportJsonPath.empty() && companions.reportJsonPath != "-") {
    paths.push_back(companions.reportJsonPath);
  }
  return paths;
}

std::vector<std::string> writeListingSet(const std::vector<SetListing>& listings,
                                         const SetCompanions& companions) {
  FileSet set;
  set.reserved = companions.reserved;
  std::vector<std::string> written;
  // The size is tested first, so front() is not reached on an empty vector. When this is true, no
  // companion is queued beside the listing and none is marked obsolete.
  const bool alone = listings.size() == 1 && isWrittenInPlace(listings.front().file.path);
  // What each listing's writing learns of it: its size and digest, for its companions, which
  // are written after every listing.
  struct Digest {
    uint64_t bytes = 0;
    std::string sha256;
    std::string record;                // the record's bytes, for its signature
    std::vector<std::string> members;  // the SHA-256 of each blinded member
  };
  // Sized once here and not resized later, so the closures can address it by index. They share
  // ownership of it and fill it only when the set is written.
  auto digests = std::make_shared<std::vector<Digest>>(listings.size());
  // Taken once, so the records and the blinded members of the set all carry the same creation
  // time.
  const std::string createdUtc = utcTimestamp();
  bool anyReport = false;
  for (const SetListing& listing : listings) anyReport = anyReport || listing.figures.has_value();
  // Hashing is skipped when no record or report will quote the digest. With records off and
  // reports on, one listing with figures is enough to have every listing hashed.
  const bool hashed = !alone && (companions.records || (companions.reports && anyReport));
  for (size_t i = 0; i < listings.size(); ++i) {
    const SetListing& listing = listings[i];
    // The closure holds a reference into the caller's vector, which is sound because writeFileSet
    // runs it before this function returns. The index i is copied, as the loop variable moves on.
    set.listings.push_back(
        FileSetEntry{listing.file.path, [&listing, digests, i, hashed](std::ostream& out) {
                       if (!hashed) {
                         listing.render(out);
                         return;
                       }
                       HashingOutput hashing(out);
                       listing.render(hashing);
                       (*digests)[i].sha256 = hashing.finishHex();
                       (*digests)[i].bytes = hashing.bytes();
                     }});
    written.push_back(listing.file.path);
  }
  for (size_t i = 0; i < listings.size(); ++i) {
    const SetListing& listing = listings[i];
    if (listing.members.empty()) {
      // The key and envelopes of an earlier blinded list describe another list.
      if (!alone) {
        for (const std::string& path : blindedPathsFor(listing.file.path)) {
          set.obsolete.push_back(path);
        }
      }
      continue;
    }
    // Raised while the set is still being assembled, so no file has been touched yet.
    if (alone) throw SortilexError(kMsgBlindedNeedsFile, kErrInvalidPropertyValue, kSource);
    (*digests)[i].members.resize(listing.members.size());
    for (size_t m = 0; m < listing.members.size(); ++m) {
      const SetMember& member = listing.members[m];
      // Members are queued among the listings, not the companions, because the record names their
      // digests and so has to be written after them. Mode 0600 keeps them readable by the owner
      // only.
      set.listings.push_back(FileSetEntry{member.path,
                                          [&member, digests, i, m, createdUtc](std::ostream& out) {
                                            HashingOutput hashing(out);
                                            member.render(hashing, createdUtc);
                                            (*digests)[i].members[m] = hashing.finishHex();
                                          },
                                          0600});
      written.push_back(member.path);
    }
    // Possible blinded files that this listing does not bring are left over from an earlier set.
    // If blindedPathsFor names a key and an envelope file and only the key is a member now, the
    // envelope path becomes obsolete.
    for (const std::string& path : blindedPathsFor(listing.file.path)) {
      bool kept = false;
      for (const SetMember& member : listing.members) kept = kept || member.path == path;
      if (!kept) set.obsolete.push_back(path);
    }
  }
  if (!alone) {
    const std::string user = loginName();
    for (size_t i = 0; i < listings.size(); ++i) {
      const SetListing& listing = listings[i];
      const std::string& path = listing.file.path;
      // Each of them discloses a blinded list.
      const mode_t cap = listing.members.empty() ? 0777 : 0600;
      if (companions.records) {
        set.companions.push_back(FileSetEntry{
            recordPathFor(path),
            [&listing, digests, i, createdUtc, user](std::ostream& out) {
              // A copy, because the digests known only at this point are filled in while the
              // caller's listing stays const.
              RecordInputs record = listing.record;
              // The paired table may stand later in the vector: listing 0 can name listing 1,
              // since every listing has been hashed before the first companion is written.
              if (listing.pairedWith) record.pairedSha256 = (*digests)[*listing.pairedWith].sha256;
              Digest& digest = (*digests)[i];
              if (record.blinded) {
                // The site list comes first and the members follow in their own order, so
                // digest.members[m] belongs to listing.members[m]. Names are stored without their
                // directory.
                record.blinded->files = {{"site list", fileName(listing.file.path), digest.sha256}};
                for (size_t m = 0; m < listing.members.size(); ++m) {
                  record.blinded->files.push_back({listing.members[m].role,
                                                   fileName(listing.members[m].path),
                                                   digest.members[m]});
                }
              }
              // Kept as well as written out: the signature queued next signs these exact bytes
              // without rendering the record again or reading it back.
              digest.record = listingRecordJson(record, listing.file.format, listing.file.path,
                                                digest.bytes, digest.sha256, createdUtc, user);
              out << digest.record;
            },
            cap});
      } else {
        set.obsolete.push_back(recordPathFor(path));
      }
      // Without a record there are no bytes to sign, so a signing key alone produces no signature
      // and an earlier one is marked obsolete.
      if (companions.records && companions.signingKey) {
        // Written after the record, from the record's own bytes.
        const SecretKey* key = companions.signingKey;
        set.companions.push_back(
            FileSetEntry{signaturePathFor(path),
                         [&listing, digests, i, key](std::ostream& out) {
                           const Digest& digest = (*digests)[i];
                           out << signRecord(digest.record, *key, fileName(listing.file.path),
                                             digest.sha256, listing.made->list.seed);
                         },
                         cap});
      } else {
        // A signature made for an earlier record would not be this record's.
        set.obsolete.push_back(signaturePathFor(path));
      }
      if (companions.reports && listing.figures) {
        set.companions.push_back(FileSetEntry{reportPathFor(path),
                                              [&listing, digests, i](std::ostream& out) {
                                                const MadeList& made = *listing.made;
                                                out << reportPageBytes(
                                                    reportInputs(made.settings, made.list.seed,
                                                                 fileName(listing.file.path),
                                                                 (*digests)[i].sha256),
                                                    allocationListOf(made.list), *listing.figures);
                                              },
                                              cap});
      } else {
        set.obsolete.push_back(reportPathFor(path));
      }
    }
  }
  // Stands outside the block for listings with companions because this path is given by the
  // caller, not derived from a listing name; it is written even beside a listing that is written
  // in place. Only the first listing's figures go into it.
  if (!companions.reportJsonPath.empty() && companions.reportJsonPath != "-" &&
      listings.front().figures) {
    set.companions.push_back(FileSetEntry::ofBytes(companions.reportJsonPath,
                                                   figuresJsonText(*listings.front().figures),
                                                   listings.front().members.empty() ? 0777 : 0600));
  }
  // Up to here the set was only described; this call runs the closures and does the writing and
  // removing. If it throws, no list of paths is returned.
  writeFileSet(set, kSource);
  // Companions follow the listings and blinded members in the result. Removed paths are not
  // reported.
  for (const FileSetEntry& companion : set.companions) written.push_back(companion.path);
  return written;
}

}  // namespace sortilex
