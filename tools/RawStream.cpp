// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the random source's raw 32-bit output to standard output for statistical test
// batteries. The stream is reseeded from the system clock every N draws, as the program reseeds
// before every block shuffle and every random code, so the battery sees the stream the program
// really draws from, reseeds included.
//
//   sortilex-rawstream [DRAWS_PER_RESEED [BYTES]]
//
// DRAWS_PER_RESEED defaults to 8 (a random code of eight characters, the program's tightest
// reseed pattern); 0 never reseeds. BYTES defaults to unlimited (until the reader closes).

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Clock.h"
#include "engine/RandomSource.h"

int main(int argc, char** argv) {
  const unsigned long long drawsPerReseed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 8;
  const unsigned long long bytesWanted = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;

  std::signal(SIGPIPE, SIG_IGN);  // a closed reader ends the stream through fwrite's result
  sortilex::SystemClock clock;
  sortilex::RandomSource source(clock);
  constexpr size_t kWords = 1 << 14;
  std::vector<uint32_t> buffer(kWords);
  unsigned long long sinceReseed = 0;
  unsigned long long bytesWritten = 0;
  for (;;) {
    for (auto& word : buffer) {
      if (drawsPerReseed != 0 && sinceReseed == 0) source.reseed();
      word = source.nextRaw();
      if (drawsPerReseed != 0 && ++sinceReseed == drawsPerReseed) sinceReseed = 0;
    }
    size_t bytes = kWords * sizeof(uint32_t);
    if (bytesWanted != 0 && bytesWanted - bytesWritten < bytes) bytes = bytesWanted - bytesWritten;
    const size_t written = std::fwrite(buffer.data(), 1, bytes, stdout);
    bytesWritten += written;
    if (written != bytes || (bytesWanted != 0 && bytesWritten >= bytesWanted)) break;
  }
  std::fprintf(stderr, "sortilex-rawstream: %llu bytes written, reseed every %llu draws\n",
               bytesWritten, drawsPerReseed);
  return 0;
}
