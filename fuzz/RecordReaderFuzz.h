// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The record reader: any bytes given to verify as a record. A record it accepts holds values
// in the ranges the generation needs and the members its format version defines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "output/ListingRecord.h"

#ifndef FUZZ_FAIL
#define FUZZ_FAIL() std::abort()
#endif

namespace fuzzcheck {

inline int fuzzRecordReader(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sortilex::ListingRecord record;
  try {
    record = sortilex::parseListingRecord(text);
  } catch (const sortilex::RecordFormatError& error) {
    if (error.message().empty()) FUZZ_FAIL();
    return 0;
  }
  if (record.options.columns < 1 || record.options.columns > 10) FUZZ_FAIL();
  if (record.options.cellSpacing < 0 || record.options.cellSpacing > 5) FUZZ_FAIL();
  if (record.options.runsTestLevel &&
      !(*record.options.runsTestLevel > 0.0f && *record.options.runsTestLevel < 0.35f))
    FUZZ_FAIL();
  if (record.sha256.size() != 64) FUZZ_FAIL();
  if (record.formatVersion < 1 || record.formatVersion > sortilex::kNewestRecordFormat) FUZZ_FAIL();
  if (record.createdUtc.size() != 20) FUZZ_FAIL();
  for (const auto& [name, count] : record.counts) {
    if (name.empty() || count < 0 || count > 32767) FUZZ_FAIL();
  }
  // Version 1 defines no table member; version 2 names the table of every REDCap record.
  if (record.redcapTable && record.formatVersion < 2) FUZZ_FAIL();
  if (record.formatVersion >= 2 && record.redcapField && !record.redcapTable) FUZZ_FAIL();
  // Version 3 is a blinded set: its files lie beside the site list, which comes first.
  if (record.blinded.has_value() != (record.formatVersion == 3)) FUZZ_FAIL();
  if (record.blinded) {
    const auto& files = record.blinded->files;
    if (files.size() != (record.blinded->codeBreak ? 4u : 3u)) FUZZ_FAIL();
    const int perPage = record.blinded->cardsPerPage;
    if (perPage != 1 && perPage != 2 && perPage != 4) FUZZ_FAIL();
    if (files[0].file != record.listingFile || record.redcapField) FUZZ_FAIL();
    for (const auto& file : files) {
      if (file.file.empty() || file.file.find('/') != std::string::npos || file.file == ".." ||
          file.sha256.size() != 64)
        FUZZ_FAIL();
    }
  }
  // Only a REDCap table of the second format can be concealed.
  if (record.redcapConcealed && (!record.redcapField || record.formatVersion < 2)) FUZZ_FAIL();
  return 0;
}

}  // namespace fuzzcheck
