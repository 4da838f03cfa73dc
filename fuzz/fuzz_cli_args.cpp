// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: the command-line tool's argument parsing.
#include "fuzz/CliArgsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::fuzzCliArgs(data, size);
}
