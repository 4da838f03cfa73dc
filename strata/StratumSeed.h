#pragma once

#include <cstdint>

namespace sortilex {

/// The seeds of a stratified list and of its development table, derived from the list seed.
///
/// The list seed s is read as the output of a SplitMix64 generator: u = seedUnmix(s) is the
/// state whose output is s (seedMix is SplitMix64's output function, a bijection of 64-bit
/// words, and seedUnmix its inverse). Stratum k (1 to S) gets the k-th output after it,
///   stratumSeed(s, k) = seedMix(u + k·γ)            (γ = 0x9E3779B97F4A7C15, odd),
/// and the development table gets the output half a period away,
///   developmentSeed(s) = seedMix(u + 2^63·γ) = seedMix(u + 2^63)      (mod 2^64).
///
/// Why streams never meet: seedMix is a bijection, so two of these seeds are equal only when
/// their offsets are equal mod 2^64, and since γ is odd, i·γ ≡ j·γ (mod 2^64) only when
/// i ≡ j. The production list uses the offsets 0 (the list seed itself, which draws what the
/// whole list shares, such as random codes) and 1 to S; the development table uses 2^63 and
/// 2^63 + 1 to 2^63 + S. With S ≤ 1000 < 2^63 all these offsets differ, so
///   - two strata of one list never share a seed, nor a stratum the list seed;
///   - the development seed never equals the production seed (2^63 ≢ 0), and none of the
///     development table's seeds equals one of the production table's.
/// Distinct seeds give distinct start states of the random source (RandomSource::setSeed
/// passes the seed through a bijection first).
///
/// This derivation is part of what fixes a list: changing it changes the generator version.
inline constexpr uint64_t kSeedGamma = 0x9E3779B97F4A7C15ull;

/// SplitMix64's output function and its inverse: bijections of 64-bit words.
uint64_t seedMix(uint64_t z);
uint64_t seedUnmix(uint64_t z);

/// The seed of stratum k (1 to S) of the list of this seed; k = 0 gives the list seed itself.
uint64_t stratumSeed(uint64_t listSeed, uint32_t stratum);

/// The seed of the development table made beside the production table of this seed.
uint64_t developmentSeed(uint64_t productionSeed);

}  // namespace sortilex
