// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/ListTotal.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <vector>

#include "engine/Numbers.h"
#include "engine/Stratification.h"
#include "options/BlockSizes.h"

namespace sortilex {
namespace {

class QuietSink : public MessageSink {
 public:
  void showMessage(const std::string&, const std::string&, MessageIcon) override {}
};

// A drawing stops on its first total at or past the sample size, so no total passes
// 32767 + 32767: every total a drawing can reach fits here.
constexpr size_t kTotals = 65536;

std::optional<ListTotal> equalBlocks(const RandomizationSettings& s) {
  const double rounded = roundHalfEven(leadingNumberValue(s.prEqBlockSize));
  if (rounded < 1 || rounded > 32767) return std::nullopt;
  const auto b = static_cast<int64_t>(rounded);
  if (s.NumberOfGroups < 1 || b % s.NumberOfGroups != 0) return std::nullopt;
  // SetForEqualBlocks: N div b + 1 blocks of b.
  const int64_t total = b * (s.SampleSize / b + 1);
  return ListTotal{total, total};
}

/// Sizes drawn from a list until the total reaches N: every total made of the sizes can be
/// reached, so the fewest is the first such total at or past N, the most the last one below
/// N followed by the largest size.
std::optional<ListTotal> sizesFromList(const RandomizationSettings& s) {
  const std::string text = RemoveSpaces(s.prUnEqBlockSize);
  QuietSink quiet;
  BlockSizeList list;
  if (text.empty() || !ValidChars(text) || !parseBlockSizeList(text, s.NumberOfGroups, quiet, list))
    return std::nullopt;
  std::vector<int16_t> sizes(list.begin() + 1, list.end());
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  if (sizes.empty() || sizes.front() < 1) return std::nullopt;
  const int64_t largest = sizes.back();
  auto reachable = std::make_unique<std::bitset<kTotals>>();
  (*reachable)[0] = true;
  for (const int16_t d : sizes) {
    // A size already made of smaller ones adds no total.
    if ((*reachable)[static_cast<size_t>(d)]) continue;
    for (size_t step = static_cast<size_t>(d); step < kTotals; step *= 2)
      *reachable |= *reachable << step;
  }
  const int64_t n = s.SampleSize;
  int64_t below = 0;
  for (int64_t t = n - 1; t >= 0; --t) {
    if ((*reachable)[static_cast<size_t>(t)]) {
      below = t;
      break;
    }
  }
  int64_t fewest = n;
  while (!(*reachable)[static_cast<size_t>(fewest)]) ++fewest;
  return ListTotal{fewest, below + largest};
}

/// SetForRandomBlockSize: blocks of G × m, m from lo to hi, until the total passes N. In units of
/// G, n blocks make every total from n lo to n hi.
std::optional<ListTotal> randomBlocks(const RandomizationSettings& s) {
  const int64_t g = s.NumberOfGroups;
  if (g < 1) return std::nullopt;
  const int64_t q = s.SampleSize / g;
  const int64_t lo = std::max<int64_t>((q + 1) / 5, 1);
  const int64_t hi = std::max<int64_t>((q + 1) / 3, lo);
  int64_t below = 0;           // the largest total (in units) not past N
  int64_t fewest = INT64_MAX;  // the smallest total past N
  for (int64_t n = 1; (n - 1) * hi <= q; ++n) {
    if (n * lo <= q) below = std::max(below, std::min(n * hi, q));
    if (n * hi > q) fewest = std::min(fewest, std::max(n * lo, q + 1));
  }
  return ListTotal{fewest * g, (below + hi) * g};
}

std::string range(const ListTotal& t, int64_t times) {
  return t.exact() ? std::to_string(t.fewest * times)
                   : std::to_string(t.fewest * times) + " to " + std::to_string(t.most * times);
}

}  // namespace

std::optional<ListTotal> listTotalFor(const RandomizationSettings& settings) {
  if (settings.SampleSize < 1) return std::nullopt;
  switch (settings.prBlockOption) {
    case BlockOptionKind::OnlyOneBlock:
      return ListTotal{settings.SampleSize, settings.SampleSize};
    case BlockOptionKind::EqualSize:
      return equalBlocks(settings);
    case BlockOptionKind::RandomSizesOf:
      return sizesFromList(settings);
    case BlockOptionKind::RandomBlockSize:
      return randomBlocks(settings);
  }
  return std::nullopt;
}

std::string listCountText(int64_t strata, const std::optional<ListTotal>& perList) {
  if (!perList) {
    return "The block options make no list yet: the count follows once they are valid.";
  }
  const int64_t times = std::max<int64_t>(strata, 1);
  std::string text = strata < 1 ? "No factors: one list of " + range(*perList, 1) + " subjects"
                                : std::to_string(strata) + " strata × " + range(*perList, 1) +
                                      " subjects = " + range(*perList, times) + " subjects";
  const std::string limit = std::to_string(kMaxListSubjects);
  if (perList->fewest * times > kMaxListSubjects) {
    return text + "; a list holds at most " + limit + ", so Generate will refuse it.";
  }
  if (perList->most * times > kMaxListSubjects) {
    return text + "; a list holds at most " + limit +
           ", so Generate refuses a drawing that passes it.";
  }
  // The line without factors has always been a sentence of its own.
  return strata < 1 ? text + "." : text;
}

}  // namespace sortilex
