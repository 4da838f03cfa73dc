#include "report/BalanceFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "util/SortilexError.h"

namespace sortilex {

namespace {

std::vector<int> withoutZeros(std::span<const int> quotas) {
  std::vector<int> q;
  for (const int v : quotas) {
    if (v < 0) throw invalidPropertyValueError("expectedGuesses");
    if (v > 0) q.push_back(v);
  }
  return q;
}

/// xoshiro256**, seeded from the caller's generator: the simulation draws about 1.5 * 10^9
/// numbers for the largest blocks, several times faster than from std::mt19937_64.
class FastBits {
 public:
  explicit FastBits(std::mt19937_64& seed) {
    for (uint64_t& word : m_state) word = seed();
    if ((m_state[0] | m_state[1] | m_state[2] | m_state[3]) == 0) m_state[0] = 1;
  }
  uint64_t next() {
    const uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
  }
  /// Uniform integer in [0, n) from 53 random bits; the bias is below 2^-38 for n < 2^15.
  int below(int n) {
    const double u = static_cast<double>(next() >> 11) * 0x1p-53;
    return std::min(static_cast<int>(u * n), n - 1);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t m_state[4];
};

}  // namespace

DistinctGroups::DistinctGroups(const std::vector<std::string>& groupNames)
    : rowCount(static_cast<int>(groupNames.size())) {
  distinctOfRow.assign(groupNames.size() + 1, 0);
  for (size_t row = 1; row <= groupNames.size(); ++row) {
    const std::string& name = groupNames[row - 1];
    const auto found = std::find(names.begin(), names.end(), name);
    const int d = static_cast<int>(found - names.begin());
    if (found == names.end()) {
      names.push_back(name);
      rows.push_back(0);
    }
    ++rows[d];
    distinctOfRow[row] = d;
  }
}

std::vector<int> blockQuotas(int blockSize, const DistinctGroups& groups) {
  std::vector<int> quotas(groups.size(), 0);
  if (groups.rowCount == 0) return quotas;
  const int base = blockSize / groups.rowCount;
  const int extra = blockSize % groups.rowCount;
  for (int row = 1; row <= groups.rowCount; ++row) {
    quotas[groups.distinctOfRow[row]] += base + (row <= extra ? 1 : 0);
  }
  return quotas;
}

uint64_t guessStateCount(std::span<const int> quotas) {
  uint64_t count = 1;
  for (const int q : quotas) {
    const uint64_t factor = static_cast<uint64_t>(std::max(q, 0)) + 1;
    if (count > std::numeric_limits<uint64_t>::max() / factor) {
      return std::numeric_limits<uint64_t>::max();
    }
    count *= factor;
  }
  return count;
}

double expectedGuessesExact(std::span<const int> quotas) {
  std::vector<int> q = withoutZeros(quotas);
  if (q.empty()) return 0;
  // E is symmetric in its coordinates: the largest quota runs innermost, the long loop.
  std::sort(q.begin(), q.end());
  const size_t D = q.size();
  int total = 0;
  for (const int v : q) total += v;
  std::vector<double> logFactorial(static_cast<size_t>(total) + 1, 0.0);
  for (int k = 2; k <= total; ++k) logFactorial[k] = std::lgamma(k + 1.0);
  const auto logChoose = [&](int n, int k) {
    return logFactorial[n] - logFactorial[k] - logFactorial[n - k];
  };
  std::vector<std::vector<double>> logWays(D);  // log C(q_d, r_d)
  for (size_t d = 0; d < D; ++d) {
    logWays[d].resize(q[d] + 1);
    for (int r = 0; r <= q[d]; ++r) logWays[d][r] = logChoose(q[d], r);
  }
  std::vector<double> logOrders(total + 1);  // log C(|q|, |r|)
  for (int r = 0; r <= total; ++r) logOrders[r] = logChoose(total, r);
  std::vector<double> inverse(total + 1, 0.0);
  for (int r = 1; r <= total; ++r) inverse[r] = 1.0 / r;
  constexpr int kAnchor = 32;

  // Odometer over the outer coordinates r_0 .. r_{D-2}; the last one is the inner loop.
  const size_t inner = D - 1;
  std::vector<int> r(D, 0);
  double sum = 0;
  for (;;) {
    int outerSum = 0;
    int outerMax = 0;
    double outerLog = 0;
    for (size_t d = 0; d < inner; ++d) {
      outerSum += r[d];
      outerMax = std::max(outerMax, r[d]);
      outerLog += logWays[d][r[d]];
    }
    // Along the inner coordinate the weight changes by a ratio of small products; a fresh
    // exp every kAnchor states keeps the rounding from building up, and a weight that
    // underflowed at an anchor is worth nothing within kAnchor steps of it.
    double row = 0;
    const std::vector<double>& innerWays = logWays[inner];
    const int last = q[inner];
    for (int x = outerSum == 0 ? 1 : 0; x <= last;) {
      double weight = std::exp(outerLog + innerWays[x] - logOrders[outerSum + x]);
      const int anchorEnd = std::min(last, x + kAnchor - 1);
      for (;; ++x) {
        const int size = outerSum + x;
        row += weight * std::max(outerMax, x) * inverse[size];
        if (x == anchorEnd) break;
        weight *= static_cast<double>(last - x) * (size + 1) /
                  (static_cast<double>(x + 1) * (total - size));
      }
      ++x;
    }
    sum += row;
    size_t d = 0;
    while (d < inner && ++r[d] > q[d]) r[d++] = 0;
    if (d == inner) break;
  }
  return sum;
}

ExpectedGuesses expectedGuessesSimulated(std::span<const int> quotas, std::mt19937_64& random,
                                         int orders) {
  const std::vector<int> q = withoutZeros(quotas);
  ExpectedGuesses result;
  result.exact = false;
  if (q.empty() || orders < 2) return result;
  int total = 0;
  for (const int v : q) total += v;
  std::vector<int> remaining(q.size());
  std::vector<double> inverse(total + 1, 0.0);
  for (int r = 1; r <= total; ++r) inverse[r] = 1.0 / r;
  FastBits bits(random);
  double mean = 0;
  double squares = 0;  // Welford's running sum of squared deviations
  for (int n = 1; n <= orders; ++n) {
    std::copy(q.begin(), q.end(), remaining.begin());
    double value = 0;
    for (int left = total; left > 0; --left) {
      // The observer's chance of a correct guess here is max_d r_d / |r| whatever the tie.
      int most = 0;
      for (const int r : remaining) most = std::max(most, r);
      value += most * inverse[left];
      // The group at a uniform position among the places left, by its prefix sums: no
      // branch to mispredict.
      const int pick = bits.below(left);
      int prefix = 0;
      size_t d = 0;
      for (size_t k = 0; k + 1 < remaining.size(); ++k) {
        prefix += remaining[k];
        d += pick >= prefix;
      }
      --remaining[d];
    }
    const double delta = value - mean;
    mean += delta / n;
    squares += delta * (value - mean);
  }
  const double halfWidth = 1.959963984540054 * std::sqrt(squares / (orders - 1) / orders);
  result.value = mean;
  result.ci95Low = mean - halfWidth;
  result.ci95High = mean + halfWidth;
  return result;
}

ExpectedGuesses expectedGuesses(std::span<const int> quotas, std::mt19937_64& random) {
  if (guessStateCount(quotas) <= kMaxExactGuessStates) {
    return {expectedGuessesExact(quotas), true, 0, 0};
  }
  return expectedGuessesSimulated(quotas, random);
}

namespace {

/// Figures of the blocks of one stratum (stratum >= 0) or of all blocks (stratum < 0).
ListFigures listFigures(const AllocationList& list, const DistinctGroups& groups, int stratum,
                        std::mt19937_64& random) {
  const int D = groups.size();
  const int G = groups.rowCount;
  ListFigures figures;
  std::vector<int> counts(D, 0);
  std::vector<int> remaining(D, 0);
  std::map<int, int> sizes;
  std::map<std::vector<int>, int> quotaBlocks;  // blocks per quota vector
  double realized = 0;
  double unaware = 0;
  int64_t maxDeviation = 0;  // of n_d(i) * G - i * rows_d, the imbalance times G
  int64_t lastDeviation = 0;
  int i = 0;
  int blockNumber = 0;
  for (const AllocationBlock& block : list.blocks) {
    ++blockNumber;
    if (stratum >= 0 && block.stratum != stratum) continue;
    ++sizes[block.size()];
    figures.runsPValues.push_back(block.runsPValue);
    std::vector<int> quotas = blockQuotas(block.size(), groups);
    std::copy(quotas.begin(), quotas.end(), remaining.begin());
    ++quotaBlocks[std::move(quotas)];
    for (const int16_t row : block.groupRows) {
      if (row < 1 || row > G) throw subscriptError("computeBalanceFigures");
      const int g = groups.distinctOfRow[row];
      if (remaining[g] == 0) {
        throw SortilexError("Block " + std::to_string(blockNumber) +
                                " does not hold the counts of its balanced fill.",
                            kErrInvalidPropertyValue, "computeBalanceFigures");
      }
      // The block-aware observer guesses among the groups with the most places left.
      int most = 0;
      int tied = 0;
      int open = 0;
      for (int d = 0; d < D; ++d) {
        open += remaining[d] > 0;
        if (remaining[d] > most) {
          most = remaining[d];
          tied = 1;
        } else if (remaining[d] == most) {
          ++tied;
        }
      }
      if (open == 1) ++figures.forcedAllocations;
      if (remaining[g] == most) realized += 1.0 / tied;
      // The unaware observer guesses among the groups with the smallest n_d / p_d so far.
      int best = 0;
      for (int d = 1; d < D; ++d) {
        if (int64_t{counts[d]} * groups.rows[best] < int64_t{counts[best]} * groups.rows[d]) {
          best = d;
        }
      }
      int unawareTied = 0;
      for (int d = 0; d < D; ++d) {
        unawareTied +=
            int64_t{counts[d]} * groups.rows[best] == int64_t{counts[best]} * groups.rows[d];
      }
      if (int64_t{counts[g]} * groups.rows[best] == int64_t{counts[best]} * groups.rows[g]) {
        unaware += 1.0 / unawareTied;
      }
      --remaining[g];
      ++counts[g];
      ++i;
      int64_t deviation = 0;
      for (int d = 0; d < D; ++d) {
        deviation =
            std::max(deviation, std::abs(int64_t{counts[d]} * G - int64_t{i} * groups.rows[d]));
      }
      maxDeviation = std::max(maxDeviation, deviation);
      lastDeviation = deviation;
    }
  }
  figures.subjects = i;
  for (int d = 0; d < D; ++d)
    figures.groups.push_back({groups.names[d], groups.share(d), counts[d]});
  for (const auto& [size, count] : sizes) figures.blockSizes.push_back({size, count});
  figures.maxImbalance = static_cast<double>(maxDeviation) / G;
  figures.finalImbalance = static_cast<double>(lastDeviation) / G;

  GuessFigures& guesses = figures.guesses;
  guesses.blockAwareRealized = realized;
  guesses.unawareRealized = unaware;
  const int mostRows = D == 0 ? 0 : *std::max_element(groups.rows.begin(), groups.rows.end());
  guesses.baseline = static_cast<double>(i) * mostRows / G;
  double variance = 0;  // of the simulated part: a reused estimate counts once per block
  for (const auto& [quotas, blocks] : quotaBlocks) {
    const ExpectedGuesses e = expectedGuesses(quotas, random);
    guesses.blockAwareExpected += e.value * blocks;
    if (!e.exact) {
      guesses.blockAwareExact = false;
      const double se = (e.ci95High - e.ci95Low) / (2 * 1.959963984540054) * blocks;
      variance += se * se;
    }
  }
  if (!guesses.blockAwareExact) {
    const double halfWidth = 1.959963984540054 * std::sqrt(variance);
    guesses.blockAwareCi95 = {guesses.blockAwareExpected - halfWidth,
                              guesses.blockAwareExpected + halfWidth};
  }
  return figures;
}

}  // namespace

BalanceFigures computeBalanceFigures(const AllocationList& list, std::mt19937_64& random) {
  const DistinctGroups groups(list.groupNames);
  if (groups.rowCount == 0) throw subscriptError("computeBalanceFigures");
  BalanceFigures figures;
  figures.whole = listFigures(list, groups, -1, random);
  for (size_t s = 0; s < list.strata.size(); ++s) {
    figures.strata.push_back(listFigures(list, groups, static_cast<int>(s), random));
    figures.strata.back().stratum = list.strata[s];
  }
  return figures;
}

DeviationPath deviationPath(const AllocationList& list, int stratum, int maxPoints) {
  const DistinctGroups groups(list.groupNames);
  const int D = groups.size();
  DeviationPath path;
  for (const AllocationBlock& block : list.blocks) {
    if (stratum < 0 || block.stratum == stratum) path.subjects += block.size();
  }
  path.points.assign(D, {{0, 0.0}});
  if (D == 0) return path;
  const int stretch =
      std::max(1, (path.subjects + std::max(maxPoints, 1) - 1) / std::max(maxPoints, 1));
  std::vector<int> counts(D, 0);
  struct Extremes {
    int lowAt = 0, highAt = 0;
    double low = 0, high = 0;
  };
  std::vector<Extremes> extremes(D);
  int i = 0;
  const auto flush = [&] {
    for (int d = 0; d < D; ++d) {
      const Extremes& e = extremes[d];
      if (e.lowAt <= e.highAt) {
        path.points[d].emplace_back(e.lowAt, e.low);
        if (e.highAt != e.lowAt) path.points[d].emplace_back(e.highAt, e.high);
      } else {
        path.points[d].emplace_back(e.highAt, e.high);
        path.points[d].emplace_back(e.lowAt, e.low);
      }
    }
  };
  for (const AllocationBlock& block : list.blocks) {
    if (stratum >= 0 && block.stratum != stratum) continue;
    for (const int16_t row : block.groupRows) {
      if (row < 1 || row > groups.rowCount) throw subscriptError("deviationPath");
      ++counts[groups.distinctOfRow[row]];
      ++i;
      const bool first = (i - 1) % stretch == 0;
      for (int d = 0; d < D; ++d) {
        const double value = counts[d] - i * groups.share(d);
        Extremes& e = extremes[d];
        if (first || value < e.low) {
          e.low = value;
          e.lowAt = i;
        }
        if (first || value > e.high) {
          e.high = value;
          e.highAt = i;
        }
      }
      if (i % stretch == 0 || i == path.subjects) flush();
    }
  }
  return path;
}

}  // namespace sortilex
