// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ListSeed.h"

#include <charconv>

#include "engine/RandomSource.h"

namespace sortilex {

std::optional<uint64_t> parseListSeed(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

uint64_t freshListSeed() { return RandomSource::entropySeed(); }

std::string listSeedText(uint64_t seed) { return std::to_string(seed); }

}  // namespace sortilex
