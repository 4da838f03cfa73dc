// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: the unequal block sizes text.
#include "fuzz/BlockSizesFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::fuzzBlockSizes(data, size);
}
