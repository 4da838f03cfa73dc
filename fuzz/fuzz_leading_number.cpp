// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: the leading-number reader.
#include "fuzz/LeadingNumberFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::fuzzLeadingNumber(data, size);
}
