// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SubjectCodes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "util/SortilexError.h"

namespace sortilex {

namespace {

int alphabetSize(AlphaNumKind kind) {
  switch (kind) {
    case AlphaNumKind::Alpha:
      return 26;
    case AlphaNumKind::Numeric:
      return 10;
    case AlphaNumKind::Mixed:
      return 36;
  }
  return 0;
}

constexpr const char* kDecimalDigits = "0123456789";
constexpr const char* kLetterDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// text preceded by fill characters up to length, made at its final size in one go.
std::string filled(std::string_view text, int16_t length, char fill) {
  const size_t total = std::max(text.size(), static_cast<size_t>(std::max<int16_t>(length, 0)));
  std::string code(total, fill);
  std::memcpy(code.data() + (total - text.size()), text.data(), text.size());
  return code;
}

// n >= 0 written in a base with the given digit characters, most significant digit first,
// formatted in a fixed buffer (16-bit numbers have at most 5 digits in base 10 or above) and
// filled on the left to length characters.
std::string inBase(int32_t n, int base, const char* digits, int16_t length, char fill) {
  char buffer[16];
  size_t at = sizeof buffer;
  do {
    buffer[--at] = digits[n % base];
    n /= base;
  } while (n > 0);
  return filled({buffer + at, sizeof buffer - at}, length, fill);
}

}  // namespace

AlphaNumTable BuildAlphaNumChar() {
  AlphaNumTable table{};
  for (int i = 0; i <= 9; ++i) table[i] = static_cast<char>('0' + i);
  for (int i = 10; i <= 35; ++i) table[i] = static_cast<char>(i + 55);
  return table;
}

std::string ZeroPad(std::string_view s, int16_t L) { return filled(s, L, '0'); }

std::string ConvertToABC(int16_t n, int16_t codeLength) {
  return inBase(n, 26, kLetterDigits, codeLength, 'A');
}

std::string ConvertToABC123(int16_t n, int16_t codeLength, const AlphaNumTable& table) {
  return inBase(n, 36, table.data(), codeLength, '0');
}

std::string GetRandomCode(AlphaNumKind kind, int16_t L, RandomSource& random,
                          const AlphaNumTable& table) {
  random.reseed();
  std::string code(static_cast<size_t>(std::max<int16_t>(L, 0)), '\0');
  for (char& c : code) {
    switch (kind) {
      case AlphaNumKind::Alpha:
        c = static_cast<char>(RandomBetween(random, 65, 90));
        break;
      case AlphaNumKind::Numeric:
        c = static_cast<char>(RandomBetween(random, 48, 57));
        break;
      case AlphaNumKind::Mixed:
        c = table[RandomBetween(random, 0, 35)];
        break;
    }
  }
  return code;
}

bool knownCodeKinds(AlphaNumKind kind, SeqRandomKind seqRandom) {
  return alphabetSize(kind) > 0 &&
         (seqRandom == SeqRandomKind::Sequential || seqRandom == SeqRandomKind::Random);
}

int16_t smallestCodeLength(AlphaNumKind kind, SeqRandomKind seqRandom, int32_t subjects) {
  const int base = alphabetSize(kind);
  int16_t length = 1;
  if (seqRandom == SeqRandomKind::Sequential) {
    // The last subject's number has the most digits.
    for (int32_t rest = subjects / base; rest > 0; rest /= base) ++length;
  } else {
    for (int64_t distinct = base; distinct < subjects; distinct *= base) ++length;
  }
  return length;
}

SubjectCodes CreateCodeArr(const RandomizationSettings& settings, RandomSource& random,
                           const AlphaNumTable& table) {
  const int16_t n = SumArr(settings.Schedule);
  const AlphaNumKind kind = settings.CodeAlphaNum;
  if (!knownCodeKinds(kind, settings.CodeSeqRandom)) {
    throw invalidPropertyValueError("CreateCodeArr");
  }
  if (n > 0 && settings.CodeLength < smallestCodeLength(kind, settings.CodeSeqRandom, n)) {
    throw SortilexError("The code length is too short for " + std::to_string(n) + " subjects",
                        kErrGenerationAbandoned, "CreateCodeArr");
  }
  SubjectCodes codes(static_cast<size_t>(n) + 1);
  if (settings.CodeSeqRandom == SeqRandomKind::Sequential) {
    for (int32_t subject = 1; subject <= n; ++subject) {
      const auto s = static_cast<int16_t>(subject);
      // The number is formatted in place and filled once; ZeroPad would change nothing more,
      // Alpha and Mixed codes being filled to the length already.
      switch (kind) {
        case AlphaNumKind::Numeric:
          codes[s] = inBase(s, 10, kDecimalDigits, settings.CodeLength, '0');
          break;
        case AlphaNumKind::Alpha:
          codes[s] = ConvertToABC(s, settings.CodeLength);
          break;
        case AlphaNumKind::Mixed:
          codes[s] = ConvertToABC123(s, settings.CodeLength, table);
          break;
      }
    }
    return codes;
  }
  // The set holds the codes drawn so far: a new code is kept exactly when the scan of all
  // earlier codes would find no equal one, so the codes are those of that scan.
  std::unordered_set<std::string> drawn;
  drawn.reserve(static_cast<size_t>(n));
  for (int32_t s = 1; s <= n; ++s) {
    std::string code;
    do {
      code = GetRandomCode(kind, settings.CodeLength, random, table);
    } while (!drawn.insert(code).second);
    codes[s] = std::move(code);
  }
  return codes;
}

}  // namespace sortilex
