#include "generation/ListingFileSet.h"

#include <filesystem>

#include "generation/ListingReport.h"
#include "output/ListingRecord.h"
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
  return recordPathFor(listingPath) + ".minisig";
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
  for (const SetListing& listing : listings) {
    // The bytes outlive the write: no copy of a listing on its way out.
    const std::string& bytes = listing.bytes;
    set.listings.push_back(FileSetEntry{listing.file.path, [&bytes](std::ostream& out) {
                                          out.write(bytes.data(),
                                                    static_cast<std::streamsize>(bytes.size()));
                                        }});
    written.push_back(listing.file.path);
  }
  if (!alone) {
    const std::string createdUtc = utcTimestamp();
    const std::string user = loginName();
    for (const SetListing& listing : listings) {
      const std::string& path = listing.file.path;
      const bool report = companions.reports && listing.figures;
      // Hashed once, from the bytes that are written, and only for a record or a report.
      const std::string sha = companions.records || report ? sha256Hex(listing.bytes) : "";
      if (companions.records) {
        set.companions.push_back(FileSetEntry::ofBytes(
            recordPathFor(path), listingRecordJson(listing.record, listing.file.format, path,
                                                   listing.bytes.size(), sha, createdUtc, user)));
      } else {
        set.obsolete.push_back(recordPathFor(path));
      }
      // A signature made for an earlier record would not be this record's.
      set.obsolete.push_back(signaturePathFor(path));
      if (report) {
        const MadeList& made = *listing.made;
        set.companions.push_back(FileSetEntry::ofBytes(
            reportPathFor(path),
            reportPageBytes(reportInputs(made.settings, made.list.seed, fileName(path), sha),
                            allocationListOf(made.list), *listing.figures)));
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
