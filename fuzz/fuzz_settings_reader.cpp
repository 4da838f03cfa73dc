// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: the settings file reader.
#include "fuzz/SettingsReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::fuzzSettingsReader(data, size);
}
