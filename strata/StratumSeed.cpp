// SPDX-License-Identifier: GPL-3.0-or-later
#include "strata/StratumSeed.h"

#include <charconv>
#include <string>
#include <string_view>

#include "util/Sha256.h"

namespace sortilex {

namespace {

constexpr uint64_t kMul1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kMul2 = 0x94D049BB133111EBull;

/// The inverse of an odd number mod 2^64 by Newton's iteration: each step doubles the correct
/// low bits, starting from the 3 that a itself gets right (a·a ≡ 1 mod 8).
constexpr uint64_t oddInverse(uint64_t a) {
  uint64_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

constexpr uint64_t kInv1 = oddInverse(kMul1);
constexpr uint64_t kInv2 = oddInverse(kMul2);
static_assert(kMul1 * kInv1 == 1 && kMul2 * kInv2 == 1);

/// The inverse of z ^= z >> shift (0 < shift < 64): applying the shift again and again
/// restores the high bits first.
constexpr uint64_t unshiftXor(uint64_t z, int shift) {
  uint64_t x = z;
  for (int done = shift; done < 64; done += shift) x = z ^ (x >> shift);
  return x;
}

}  // namespace

uint64_t seedMix(uint64_t z) {
  z = (z ^ (z >> 30)) * kMul1;
  z = (z ^ (z >> 27)) * kMul2;
  return z ^ (z >> 31);
}

uint64_t seedUnmix(uint64_t z) {
  z = unshiftXor(z, 31) * kInv2;
  z = unshiftXor(z, 27) * kInv1;
  return unshiftXor(z, 30);
}

uint64_t stratumSeed(uint64_t listSeed, uint32_t stratum) {
  return seedMix(seedUnmix(listSeed) + uint64_t{stratum} * kSeedGamma);
}

uint64_t developmentSeed(uint64_t productionSeed) {
  std::string message(kDevelopmentSeedLabel);
  for (int byte = 0; byte < 8; ++byte) {
    message += static_cast<char>((productionSeed >> (8 * byte)) & 0xFF);
  }
  // The first 16 hexadecimal digits are the digest's first 8 bytes, most significant first.
  const std::string digest = sha256Hex(message);
  uint64_t seed = 0;
  std::from_chars(digest.data(), digest.data() + 16, seed, 16);
  return seed;
}

}  // namespace sortilex
