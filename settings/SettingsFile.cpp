#include "settings/SettingsFile.h"

#include <algorithm>
#include <string_view>

#include "engine/GroupNames.h"
#include "engine/ListSeed.h"
#include "engine/Numbers.h"
#include "engine/SampleSize.h"
#include "settings/TextDecoding.h"
#include "strata/Strata.h"
#include "util/AtomicFile.h"
#include "util/FileRead.h"
#include "util/Lines.h"
#include "util/SortilexError.h"

namespace sortilex {

namespace {

constexpr const char* kReadSource = "SetSettings";
constexpr const char* kWriteSource = "SaveSettings";

// The header lines, fixed texts written before each value and never examined on reading.
constexpr const char* kHeaderGroups = "[Number of groups (2 - 16]";
constexpr const char* kHeaderNames = "[Groups: Name of each group on a separate line]";
constexpr const char* kHeaderSampleSize = "[Sample Size]";
constexpr const char* kHeaderAlphaNum = "[Code AlphaNum: 0-Alpha, 1-Numeric, 2-Mixed]";
constexpr const char* kHeaderSeqRandom = "[Code SeqRandum: 0-Sequential, 1-Random]";
constexpr const char* kHeaderCodeLength = "[Code Length: (3-10)]";
constexpr const char* kHeaderBlockOption =
    "[Block Option: 0-OnlyOneBlock, 1-EqualSize, 2-RandomSizesOf, 3-RandomBlockSize]";
constexpr const char* kHeaderEqBlockSize = "[Equal Block Size: Enter size]";
constexpr const char* kHeaderUnEqBlockSize =
    "[UnEqual Block Sizes: Enter sizes(comma delimmited and/or range]";
constexpr const char* kHeaderOutput = "[Output Option]";

// The seed section after the value lines; recognised by its exact header where it must stand.
constexpr std::string_view kHeaderSeed = "[Seed: empty for a new seed every time]";
constexpr std::string_view kHeaderRecord = "[Record: 0-Off, 1-On]";
// The last section, after the seed, strata and group codes sections (or in their place):
// whether a balance report goes beside every listing file.
constexpr std::string_view kHeaderReport = "[Report: 0-Off, 1-On]";
// The strata section after the seed section, and the group codes section after it.
constexpr std::string_view kHeaderStrata = "[Strata: number of factors (0 - 8)]";
constexpr std::string_view kHeaderFactor =
    "[Factor: name, REDCap field, data access group 0/1, "
    "number of levels (2 - 50), then name and code of "
    "each level]";
constexpr std::string_view kHeaderGroupCodes =
    "[REDCap group codes: one line for each distinct group name]";

constexpr float kLoadedSigLevel = 0.05f;

/// Hands out the lines of a text one at a time (util/Lines.h); asking past the last line is
/// "Input past end of file".
class LineReader {
 public:
  explicit LineReader(std::string_view text) : m_text(text) {}

  std::string_view next() {
    const auto line = nextLine(m_text, m_pos);
    if (!line) throw inputPastEndError(kReadSource);
    return *line;
  }

  void skip() { next(); }

  /// Offset of the first byte not yet handed out.
  size_t position() const { return m_pos; }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

/// A 32-bit value line that must name one of the values first to last of an enumeration.
int32_t readEnumLine(LineReader& lines, int32_t first, int32_t last) {
  const int32_t value = readInt32(lines.next(), kReadSource);
  if (value < first || value > last) throw invalidPropertyValueError(kReadSource);
  return value;
}

/// Whether the line at the reader's position is this header, without taking it.
bool headerFollows(std::string_view text, const LineReader& lines, std::string_view header) {
  size_t pos = lines.position();
  const auto line = nextLine(text, pos);
  return line && *line == header;
}

/// A count line of the strata section: a whole number from first to last, else Invalid
/// property value.
int32_t readCountLine(LineReader& lines, int32_t first, int32_t last) {
  return readEnumLine(lines, first, last);
}

/// The distinct texts of some lines, in order of first occurrence.
std::vector<std::string> distinctLines(const std::vector<std::string>& lines) {
  std::vector<std::string> distinct;
  for (const std::string& line : lines) {
    if (std::find(distinct.begin(), distinct.end(), line) == distinct.end()) {
      distinct.push_back(line);
    }
  }
  return distinct;
}

/// Skips the strata and group codes sections' raw lines after the seed section, so that they
/// count for the choice of the encoding too. Equal bytes are equal names in either encoding, so
/// the distinct group names are counted on the raw lines. A count that cannot be read leaves
/// the rest in: the reader then stops at the same line.
void skipStrataSections(std::string_view bytes, LineReader& raw, int16_t groups) {
  if (!headerFollows(bytes, raw, kHeaderStrata)) return;
  raw.skip();
  const int32_t factors = readCountLine(raw, 0, kMaxFactors);
  for (int32_t f = 0; f < factors; ++f) {
    for (int line = 1; line <= 4; ++line) raw.skip();
    const int32_t levels = readCountLine(raw, kMinLevels, kMaxLevels);
    for (int32_t line = 0; line < 2 * levels; ++line) raw.skip();
  }
  if (!headerFollows(bytes, raw, kHeaderGroupCodes)) return;
  // The group names are lines 4 to 3 + G of the file.
  LineReader names(bytes);
  for (int line = 1; line <= 3; ++line) names.skip();
  std::vector<std::string> rows;
  for (int16_t row = 0; row < groups; ++row) rows.emplace_back(names.next());
  raw.skip();
  for (size_t g = 0; g < distinctLines(rows).size(); ++g) raw.skip();
}

/// The bytes of the lines the reader uses, 19 + G of them with G from line 2, so that the lines
/// after them play no part, not even in telling UTF-8 from the code page. Line ends and digits
/// are the same bytes in both. When line 2 gives no G, or the file is shorter, everything is
/// kept: the reader then stops with the same error at the same line.
std::string_view usedBytes(std::string_view bytes) {
  LineReader raw(bytes);
  try {
    raw.skip();
    const int16_t groups = readInt16(raw.next(), kReadSource);
    if (groups < 2 || groups > 16) return bytes;
    for (int line = 3; line <= 19 + groups; ++line) raw.skip();
    // The seed section's lines are used too when it stands there.
    size_t pos = raw.position();
    const auto header = nextLine(bytes, pos);
    if (header && *header == kHeaderSeed) {
      for (int line = 1; line <= 4; ++line) raw.skip();
      skipStrataSections(bytes, raw, groups);
    }
    pos = raw.position();
    const auto report = nextLine(bytes, pos);
    if (report && *report == kHeaderReport) {
      raw.skip();
      raw.skip();
    }
  } catch (const SortilexError&) {
    return bytes;
  }
  return bytes.substr(0, raw.position());
}

void putLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

void putNumber(std::string& out, int32_t value) { putLine(out, std::to_string(value)); }

/// A name or block size text is one line of the file; a line break inside it would shift every
/// later value, so such a text is refused rather than written.
void putTextLine(std::string& out, std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw SortilexError(
        "A group name, block size text or stratum text holds a line break; remove it and save "
        "again",
        kErrInvalidPropertyValue, kWriteSource);
  }
  putLine(out, text);
}

/// A name line of the strata section: no control character, as for the group names.
std::string textLine(LineReader& lines, const std::string& what) {
  const std::string_view line = lines.next();
  if (hasControlCharacter(line)) {
    throw SortilexError("Invalid property value (" + what + " holds a control character)",
                        kErrInvalidPropertyValue, kReadSource);
  }
  return std::string(line);
}

/// The strata section from its header on: the counts in range (0 to 8 factors, 2 to 50 levels
/// each, at most 1000 strata), marks 0 or 1, names without control characters, codes that are
/// whole numbers or short texts. Whether the names and field names make a usable
/// stratification is the generation's check, which names the one at fault.
Stratification readStrataSection(LineReader& lines) {
  lines.skip();
  Stratification strata;
  const int32_t factors = readCountLine(lines, 0, kMaxFactors);
  int64_t strataCount = 1;
  for (int32_t f = 1; f <= factors; ++f) {
    const std::string which = "factor " + std::to_string(f);
    lines.skip();
    StratumFactor factor;
    factor.name = textLine(lines, "the name of " + which);
    factor.fieldName = textLine(lines, "the REDCap field name of " + which);
    factor.dataAccessGroup = readCountLine(lines, 0, 1) == 1;
    const int32_t levels = readCountLine(lines, kMinLevels, kMaxLevels);
    strataCount *= levels;
    if (strataCount > kMaxStrata) {
      throw SortilexError("Invalid property value (the factors make more than " +
                              std::to_string(kMaxStrata) + " strata)",
                          kErrInvalidPropertyValue, kReadSource);
    }
    for (int32_t l = 1; l <= levels; ++l) {
      const std::string level = "level " + std::to_string(l) + " of " + which;
      StratumLevel entry;
      entry.name = textLine(lines, "the name of " + level);
      entry.code = textLine(lines, "the code of " + level);
      if (!entry.code.empty() && !isRedcapChoiceCode(entry.code)) {
        throw SortilexError(
            "Invalid property value (the code of " + level + " is no whole number or short text)",
            kErrInvalidPropertyValue, kReadSource);
      }
      factor.levels.push_back(std::move(entry));
    }
    strata.factors.push_back(std::move(factor));
  }
  return strata;
}

}  // namespace

std::string settingsFileText(const SettingsFileValues& values) {
  std::string out;
  putLine(out, kHeaderGroups);
  putNumber(out, values.numberOfGroups);
  putLine(out, kHeaderNames);
  for (int i = 0; i < values.numberOfGroups; ++i) {
    const size_t k = static_cast<size_t>(i);
    putTextLine(out, k < values.groupNames.size() ? values.groupNames[k] : std::string());
  }
  putLine(out, kHeaderSampleSize);
  putNumber(out, values.sampleSize);
  putLine(out, kHeaderAlphaNum);
  putNumber(out, static_cast<int32_t>(values.codeAlphaNum));
  putLine(out, kHeaderSeqRandom);
  putNumber(out, static_cast<int32_t>(values.codeSeqRandom));
  putLine(out, kHeaderCodeLength);
  putNumber(out, values.codeLength);
  putLine(out, kHeaderBlockOption);
  putNumber(out, static_cast<int32_t>(values.blockOption));
  putLine(out, kHeaderEqBlockSize);
  putTextLine(out, values.eqBlockSize);
  putLine(out, kHeaderUnEqBlockSize);
  putTextLine(out, values.unEqBlockSize);
  putLine(out, kHeaderOutput);
  putNumber(out, static_cast<int32_t>(values.outputOption));
  // Files with the default choices stay exactly as they always were; a strata section can only
  // stand after the seed section.
  const bool anyGroupCode = std::any_of(values.groupCodes.begin(), values.groupCodes.end(),
                                        [](const std::string& code) { return !code.empty(); });
  const bool strataSection = values.strata.stratified() || anyGroupCode;
  if (values.listSeed || !values.writeRecords || strataSection) {
    putLine(out, kHeaderSeed);
    putLine(out, values.listSeed ? listSeedText(*values.listSeed) : std::string());
    putLine(out, kHeaderRecord);
    putNumber(out, values.writeRecords ? 1 : 0);
  }
  if (strataSection) {
    putLine(out, kHeaderStrata);
    putNumber(out, static_cast<int32_t>(values.strata.factors.size()));
    for (const StratumFactor& factor : values.strata.factors) {
      putLine(out, kHeaderFactor);
      putTextLine(out, factor.name);
      putTextLine(out, factor.fieldName);
      putNumber(out, factor.dataAccessGroup ? 1 : 0);
      putNumber(out, static_cast<int32_t>(factor.levels.size()));
      for (const StratumLevel& level : factor.levels) {
        putTextLine(out, level.name);
        putTextLine(out, level.code);
      }
    }
  }
  if (anyGroupCode) {
    putLine(out, kHeaderGroupCodes);
    std::vector<std::string> names(
        values.groupNames.begin(),
        values.groupNames.begin() + std::min<size_t>(values.groupNames.size(),
                                                     std::max<int16_t>(values.numberOfGroups, 0)));
    const size_t distinct = distinctLines(names).size();
    for (size_t g = 0; g < distinct; ++g) {
      putTextLine(out, g < values.groupCodes.size() ? values.groupCodes[g] : std::string());
    }
  }
  if (!values.writeReports) {
    putLine(out, kHeaderReport);
    putNumber(out, 0);
  }
  return out;
}

void writeSettingsFile(const std::string& path, const SettingsFileValues& values) {
  const std::string text = settingsFileText(values);
  writeFileAtomically(
      path, [&text](std::ostream& out) { out.write(text.data(), std::streamsize(text.size())); },
      kWriteSource);
}

void readSettingsFile(const std::string& path, SettingsApplyTarget& target) {
  if (path.empty()) return;
  // A settings file needs at most 35 lines; reading stops at a bound far above any real one.
  // What lies beyond the bound is never reached, as lines after the last value line never are.
  constexpr size_t kMaxSettingsBytes = size_t{64} << 20;
  const std::string bytes = readFileBytes(path, kMaxSettingsBytes, kReadSource);
  applySettingsText(bytes, target);
}

void applySettingsText(const std::string& bytes, SettingsApplyTarget& target) {
  const std::string text = decodeSettingsText(usedBytes(bytes));
  LineReader lines(text);

  lines.skip();
  const int16_t groups = readInt16(lines.next(), kReadSource);
  if (groups < 2 || groups > 16) throw invalidPropertyValueError(kReadSource);
  target.setNumberOfGroups(groups);

  lines.skip();
  const int16_t count = target.numberOfGroups();
  std::vector<std::string> names;
  for (int16_t row = 1; row <= count; ++row) {
    const std::string_view name = lines.next();
    names.emplace_back(name);
    // A NUL or an escape would reach the listings as a raw byte.
    if (hasControlCharacter(name)) {
      throw SortilexError("Invalid property value (the name of group " + std::to_string(row) +
                              " holds a control character)",
                          kErrInvalidPropertyValue, kReadSource);
    }
    target.setGroupName(row, std::string(name));
  }

  lines.skip();
  target.setSampleSizeText(std::string(lines.next()));

  lines.skip();
  target.setCodeAlphaNum(static_cast<AlphaNumKind>(readEnumLine(lines, 0, 2)));
  lines.skip();
  target.setCodeSeqRandom(static_cast<SeqRandomKind>(readEnumLine(lines, 0, 1)));
  lines.skip();
  target.setCodeLength(readInt16(lines.next(), kReadSource));
  lines.skip();
  target.setBlockOption(static_cast<BlockOptionKind>(readEnumLine(lines, 0, 3)));

  lines.skip();
  target.setEqBlockSize(std::string(lines.next()));
  lines.skip();
  target.setUnEqBlockSize(std::string(lines.next()));

  lines.skip();
  const int16_t output = readInt16(lines.next(), kReadSource);
  if (output < 0 || output > 2) throw invalidPropertyValueError(kReadSource);
  target.clickOutputItem(output);

  std::optional<uint64_t> seed;
  bool records = true;
  size_t next = lines.position();
  const auto header = nextLine(text, next);
  if (header && *header == kHeaderSeed) {
    lines.skip();
    const std::string_view seedLine = lines.next();
    if (!seedLine.empty()) {
      seed = parseListSeed(seedLine);
      if (!seed) throw invalidPropertyValueError(kReadSource);
    }
    lines.skip();
    const std::string_view recordLine = lines.next();
    if (recordLine != "0" && recordLine != "1") throw invalidPropertyValueError(kReadSource);
    records = recordLine == "1";
  }
  target.setListSeed(seed);
  target.setWriteRecords(records);

  // Each section is applied whole once read; one that fails leaves it and all after unapplied.
  const bool strataSection =
      header && *header == kHeaderSeed && headerFollows(text, lines, kHeaderStrata);
  target.setStratification(strataSection ? readStrataSection(lines) : Stratification{});
  std::vector<std::string> groupCodes;
  if (strataSection && headerFollows(text, lines, kHeaderGroupCodes)) {
    lines.skip();
    const size_t distinct = distinctLines(names).size();
    for (size_t g = 0; g < distinct; ++g) {
      const std::string_view code = lines.next();
      if (!code.empty() && !isRedcapChoiceCode(code)) {
        throw SortilexError("Invalid property value (the REDCap code of group " +
                                std::to_string(g + 1) + " is no whole number or short text)",
                            kErrInvalidPropertyValue, kReadSource);
      }
      groupCodes.emplace_back(code);
    }
  }
  target.setGroupCodes(groupCodes);

  bool reports = true;
  if (headerFollows(text, lines, kHeaderReport)) {
    lines.skip();
    const std::string_view reportLine = lines.next();
    if (reportLine != "0" && reportLine != "1") throw invalidPropertyValueError(kReadSource);
    reports = reportLine == "1";
  }
  target.setWriteReports(reports);

  target.setSigLevel(kLoadedSigLevel);
}

void SaveSettings(const std::string& FileNameStr, bool Announce, const SettingsFileValues& values,
                  MessageSink& messages) {
  try {
    writeSettingsFile(FileNameStr, values);
  } catch (const SortilexError& error) {
    messages.showMessage(errorReportText(error));
    return;
  }
  if (Announce) messages.showMessage(kMsgSettingsSaved);
}

void SetSettings(const std::string& FileNameStr, bool Announce, SettingsApplyTarget& target,
                 MessageSink& messages) {
  if (FileNameStr.empty()) return;
  try {
    readSettingsFile(FileNameStr, target);
  } catch (const SortilexError& error) {
    messages.showMessage(errorReportText(error));
    return;
  }
  if (Announce) messages.showMessage(kMsgSettingsLoaded);
}

int16_t PlainSettingsModel::numberOfGroups() const { return m_settings.NumberOfGroups; }

void PlainSettingsModel::setNumberOfGroups(int16_t value) {
  if (value == m_settings.NumberOfGroups) return;
  m_settings.NumberOfGroups = value;
  // The grid's SetGroups: surviving rows keep their names, surplus rows go, and every row left
  // without a name (new rows always among them) gets the default one.
  m_settings.GroupNames.resize(static_cast<size_t>(value));
  for (int16_t i = 1; i <= value; ++i) {
    std::string& name = m_settings.GroupNames[static_cast<size_t>(i - 1)];
    if (name.empty()) name = "Group " + std::to_string(i);
  }
}

void PlainSettingsModel::setGroupName(int16_t row, const std::string& name) {
  if (row < 1 || static_cast<size_t>(row) > m_settings.GroupNames.size()) {
    throw subscriptError("GroupNameGrid");
  }
  m_settings.GroupNames[static_cast<size_t>(row - 1)] = name;
}

void PlainSettingsModel::setSampleSizeText(const std::string& text) {
  m_sampleSizeText = text;
  const SampleSizeReading reading = readSampleSize(text);
  m_settings.SampleSize = reading.value;
  m_sampleSizeOutOfRange = reading.outOfRange;
}

void PlainSettingsModel::setCodeAlphaNum(AlphaNumKind value) { m_settings.CodeAlphaNum = value; }

void PlainSettingsModel::setCodeSeqRandom(SeqRandomKind value) { m_settings.CodeSeqRandom = value; }

void PlainSettingsModel::setCodeLength(int16_t value) { m_settings.CodeLength = value; }

void PlainSettingsModel::setBlockOption(BlockOptionKind value) { m_settings.prBlockOption = value; }

void PlainSettingsModel::setEqBlockSize(const std::string& text) {
  m_settings.prEqBlockSize = text;
}

void PlainSettingsModel::setUnEqBlockSize(const std::string& text) {
  m_settings.prUnEqBlockSize = text;
}

void PlainSettingsModel::clickOutputItem(int16_t index) {
  m_settings.OutputOption = static_cast<OutputKind>(index);
}

void PlainSettingsModel::setSigLevel(float level) { m_settings.SigLevel = level; }

void PlainSettingsModel::setListSeed(std::optional<uint64_t> seed) { m_settings.ListSeed = seed; }

void PlainSettingsModel::setWriteRecords(bool on) { m_settings.WriteRecords = on; }

void PlainSettingsModel::setWriteReports(bool on) { m_settings.WriteReports = on; }
void PlainSettingsModel::setStratification(const Stratification& strata) {
  m_settings.Strata = strata;
}

void PlainSettingsModel::setGroupCodes(const std::vector<std::string>& codes) {
  m_settings.GroupCodes = codes;
}

SettingsFileValues PlainSettingsModel::valuesOf(const RandomizationSettings& settings) {
  SettingsFileValues values;
  values.numberOfGroups = settings.NumberOfGroups;
  values.groupNames = settings.GroupNames;
  values.sampleSize = settings.SampleSize;
  values.codeAlphaNum = settings.CodeAlphaNum;
  values.codeSeqRandom = settings.CodeSeqRandom;
  values.codeLength = settings.CodeLength;
  values.blockOption = settings.prBlockOption;
  values.eqBlockSize = settings.prEqBlockSize;
  values.unEqBlockSize = settings.prUnEqBlockSize;
  values.outputOption = settings.OutputOption;
  values.listSeed = settings.ListSeed;
  values.writeRecords = settings.WriteRecords;
  values.writeReports = settings.WriteReports;
  values.strata = settings.Strata;
  values.groupCodes = settings.GroupCodes;
  return values;
}

}  // namespace sortilex
