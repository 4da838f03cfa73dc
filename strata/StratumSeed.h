// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace sortilex {

/// The seeds of a stratified list and of its development table, derived from the list seed.
///
/// Strata. The list seed s is read as the output of a SplitMix64 generator: u = seedUnmix(s)
/// is the state whose output is s (seedMix is SplitMix64's output function, a bijection of
/// 64-bit words, and seedUnmix its inverse). Stratum k (1 to S) gets the k-th output after it,
///   stratumSeed(s, k) = seedMix(u + k·γ)            (γ = 0x9E3779B97F4A7C15, odd).
/// seedMix is a bijection, so two of these seeds are equal only when their offsets are equal
/// mod 2^64, and since γ is odd, i·γ ≡ j·γ (mod 2^64) only when i ≡ j: with S ≤ 1000, two
/// strata of one list never share a seed, nor a stratum the list seed (offset 0, which draws
/// what the whole list shares, such as random codes). Distinct seeds give distinct start
/// states of the random source (RandomSource::setSeed passes the seed through a bijection
/// first).
///
/// Development table. Its seed is derived one way only:
///   developmentSeed(s) = the first 8 bytes, read big-endian, of
///       SHA-256(kDevelopmentSeedLabel, then the 8 bytes of s least significant first).
/// The development seed D is printed, and anyone may pass it to make a table. An invertible
/// derivation would hand back the production table: a half-period shift of the SplitMix64
/// stream is its own inverse, so developmentSeed(D) would be s, and `--seed D` would write s's
/// production table as D's development table. Through the hash, a printed D remakes one of
/// s's production tables only when D equals s or a stratum seed stratumSeed(s, k), or when
/// developmentSeed(D) (or a stratum seed of it) does: each asks 64 bits of SHA-256 output to
/// equal a value fixed beforehand, a chance of about 2^-64 per seed, and meeting one on
/// purpose means finding a preimage of SHA-256 truncated to 64 bits.
///
/// These derivations are part of what fixes a list: changing the strata's changes the
/// generator version. A development table's record holds the table's own seed, so verifying a
/// table never derives that seed again.
inline constexpr uint64_t kSeedGamma = 0x9E3779B97F4A7C15ull;

/// What the development seed's digest starts with; the terminating zero belongs to it.
inline constexpr std::string_view kDevelopmentSeedLabel{"sortilex development table seed\0", 32};
static_assert(kDevelopmentSeedLabel.back() == '\0');

/// SplitMix64's output function and its inverse: bijections of 64-bit words.
uint64_t seedMix(uint64_t z);
uint64_t seedUnmix(uint64_t z);

/// The seed of stratum k (1 to S) of the list of this seed; k = 0 gives the list seed itself.
uint64_t stratumSeed(uint64_t listSeed, uint32_t stratum);

/// The seed of the development table made beside the production table of this seed.
uint64_t developmentSeed(uint64_t productionSeed);

}  // namespace sortilex
