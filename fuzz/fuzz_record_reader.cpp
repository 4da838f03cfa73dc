// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: the record reader of verify.
#include "fuzz/RecordReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::fuzzRecordReader(data, size);
}
