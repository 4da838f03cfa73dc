#include "generation/ListingFileSet.h"

#include <filesystem>
#include <memory>

#include "generation/ListingReport.h"
#include "output/ListingRecord.h"
#include "output/RecordSignature.h"
#include "report/AllocationList.h"
#include "util/AtomicFile.h"
#include "util/Sha256.h"

namespace sortilex {

namespace {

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

std::vector<std::string> listingSetPaths(const std::vector<std::string>& listingPaths,
                                         const SetCompanions& companions) {
  std::vector<std::string> paths = listingPaths;
  for (const std::string& listing : listingPaths) {
    for (const std::string& companion : companionPathsFor(listing)) paths.push_back(companion);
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
  const bool alone = listings.size() == 1 && isWrittenInPlace(listings.front().file.path);
  // What each listing's writing learns of it: its size and digest, for its companions, which
  // are written after every listing.
  struct Digest {
    uint64_t bytes = 0;
    std::string sha256;
    std::string record;  // the record's bytes, for its signature
  };
  auto digests = std::make_shared<std::vector<Digest>>(listings.size());
  bool anyReport = false;
  for (const SetListing& listing : listings) anyReport = anyReport || listing.figures.has_value();
  const bool hashed = !alone && (companions.records || (companions.reports && anyReport));
  for (size_t i = 0; i < listings.size(); ++i) {
    const SetListing& listing = listings[i];
    set.listings.push_back(FileSetEntry{
        listing.file.path, [&listing, digests, i, hashed](std::ostream& out) {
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
  if (!alone) {
    const std::string createdUtc = utcTimestamp();
    const std::string user = loginName();
    for (size_t i = 0; i < listings.size(); ++i) {
      const SetListing& listing = listings[i];
      const std::string& path = listing.file.path;
      if (companions.records) {
        set.companions.push_back(FileSetEntry{
            recordPathFor(path), [&listing, digests, i, createdUtc, user](std::ostream& out) {
              RecordInputs record = listing.record;
              if (listing.pairedWith) record.pairedSha256 = (*digests)[*listing.pairedWith].sha256;
              Digest& digest = (*digests)[i];
              digest.record = listingRecordJson(record, listing.file.format, listing.file.path,
                                                digest.bytes, digest.sha256, createdUtc, user);
              out << digest.record;
            }});
      } else {
        set.obsolete.push_back(recordPathFor(path));
      }
      if (companions.records && companions.signingKey) {
        // Written after the record, from the record's own bytes.
        const SecretKey* key = companions.signingKey;
        set.companions.push_back(FileSetEntry{
            signaturePathFor(path), [&listing, digests, i, key](std::ostream& out) {
              const Digest& digest = (*digests)[i];
              out << signRecord(digest.record, *key, fileName(listing.file.path), digest.sha256,
                                listing.made->list.seed);
            }});
      } else {
        // A signature made for an earlier record would not be this record's.
        set.obsolete.push_back(signaturePathFor(path));
      }
      if (companions.reports && listing.figures) {
        set.companions.push_back(FileSetEntry{
            reportPathFor(path), [&listing, digests, i](std::ostream& out) {
              const MadeList& made = *listing.made;
              out << reportPageBytes(reportInputs(made.settings, made.list.seed,
                                                  fileName(listing.file.path),
                                                  (*digests)[i].sha256),
                                     allocationListOf(made.list), *listing.figures);
            }});
      } else {
        set.obsolete.push_back(reportPathFor(path));
      }
    }
  }
  if (!companions.reportJsonPath.empty() && companions.reportJsonPath != "-" &&
      listings.front().figures) {
    set.companions.push_back(FileSetEntry::ofBytes(companions.reportJsonPath,
                                                   figuresJsonText(*listings.front().figures)));
  }
  writeFileSet(set, kSource);
  for (const FileSetEntry& companion : set.companions) written.push_back(companion.path);
  return written;
}

}  // namespace sortilex
