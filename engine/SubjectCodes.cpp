#include "engine/SubjectCodes.h"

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

// n >= 0 written in a base with the given digit characters, most significant digit first.
std::string inBase(int32_t n, int base, const char* digits) {
  char buffer[16];
  int at = sizeof buffer;
  do {
    buffer[--at] = digits[n % base];
    n /= base;
  } while (n > 0);
  return std::string(buffer + at, sizeof buffer - at);
}

std::string filled(std::string digits, int16_t codeLength, char fill) {
  if (static_cast<int>(digits.size()) < codeLength)
    digits.insert(0, codeLength - digits.size(), fill);
  return digits;
}

}  // namespace

AlphaNumTable BuildAlphaNumChar() {
  AlphaNumTable table{};
  for (int i = 0; i <= 9; ++i) table[i] = static_cast<char>('0' + i);
  for (int i = 10; i <= 35; ++i) table[i] = static_cast<char>(i + 55);
  return table;
}

std::string ZeroPad(std::string_view s, int16_t L) { return filled(std::string(s), L, '0'); }

std::string ConvertToABC(int16_t n, int16_t codeLength) {
  return filled(inBase(n, 26, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), codeLength, 'A');
}

std::string ConvertToABC123(int16_t n, int16_t codeLength, const AlphaNumTable& table) {
  return filled(inBase(n, 36, table.data()), codeLength, '0');
}

std::string GetRandomCode(AlphaNumKind kind, int16_t L, RandomSource& random,
                          const AlphaNumTable& table) {
  random.reseed();
  std::string code;
  code.reserve(L > 0 ? L : 0);
  for (int16_t i = 0; i < L; ++i) {
    switch (kind) {
      case AlphaNumKind::Alpha:
        code += static_cast<char>(RandomBetween(random, 65, 90));
        break;
      case AlphaNumKind::Numeric:
        code += static_cast<char>(RandomBetween(random, 48, 57));
        break;
      case AlphaNumKind::Mixed:
        code += table[RandomBetween(random, 0, 35)];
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
      switch (kind) {
        case AlphaNumKind::Numeric:
          codes[s] = ZeroPad(std::to_string(s), settings.CodeLength);
          break;
        case AlphaNumKind::Alpha:
          codes[s] = ZeroPad(ConvertToABC(s, settings.CodeLength), settings.CodeLength);
          break;
        case AlphaNumKind::Mixed:
          codes[s] = ZeroPad(ConvertToABC123(s, settings.CodeLength, table), settings.CodeLength);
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
