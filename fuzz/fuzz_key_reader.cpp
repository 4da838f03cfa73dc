// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: the key file reader of minisign's formats.
#include "fuzz/MinisignReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::fuzzKeyReader(data, size);
}
