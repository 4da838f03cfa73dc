#include "output/ListingRecord.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/ListSeed.h"
#include "util/AtomicFile.h"
#include "util/FileRead.h"
#include "util/FloatText.h"
#include "util/Sha256.h"
#include "util/SortilexError.h"

namespace sortilex {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "sortilex-record";
constexpr int kFormatVersion = 1;
constexpr int kPairFormatVersion = 2;
constexpr const char* kRecordSource = "ListingRecord";
// Far above any listing of 32767 subjects (under 2 MB), so a listing is always read whole.
constexpr size_t kMaxListingBytes = size_t{1} << 30;

[[noreturn]] void fault(std::string member, std::string reason) {
  throw RecordFormatError{std::move(member), std::move(reason)};
}

const Json& member(const Json& object, const char* name, const std::string& path) {
  const std::string full = path.empty() ? name : path + "." + name;
  if (!object.is_object()) fault(path, "is not an object");
  const auto it = object.find(name);
  if (it == object.end()) fault(full, "is missing");
  return *it;
}

std::string stringMember(const Json& object, const char* name, const std::string& path = {}) {
  const Json& value = member(object, name, path);
  if (!value.is_string()) fault(path.empty() ? name : path + "." + name, "is not a string");
  return value.get<std::string>();
}

int64_t integerMember(const Json& object, const char* name, int64_t lo, int64_t hi,
                      const std::string& path = {}) {
  const Json& value = member(object, name, path);
  const std::string full = path.empty() ? name : path + "." + name;
  if (!value.is_number_integer()) fault(full, "is not a whole number");
  const int64_t n = value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX
                        ? INT64_MAX
                        : value.get<int64_t>();
  if (n < lo || n > hi) fault(full, "is out of range");
  return n;
}

ListingFormat kindOf(const std::string& name) {
  for (const ListingFormat f : {ListingFormat::Html, ListingFormat::Text, ListingFormat::Window,
                                ListingFormat::Clipboard, ListingFormat::Csv}) {
    if (name == listingKindName(f)) return f;
  }
  fault("listing.kind", "is not one of html, text, window, clipboard, csv");
}

}  // namespace

std::string RecordFormatError::message() const {
  if (member.empty()) return "the record is not valid JSON (" + reason + ")";
  return "the record's member \"" + member + "\" " + reason;
}

std::string recordPathFor(const std::string& listingPath) { return listingPath + ".record.json"; }

const char* listingKindName(ListingFormat format) {
  switch (format) {
    case ListingFormat::Html:
      return "html";
    case ListingFormat::Text:
      return "text";
    case ListingFormat::Window:
      return "window";
    case ListingFormat::Clipboard:
      return "clipboard";
    case ListingFormat::Csv:
      return "csv";
  }
  return "text";
}

std::string listingRecordJson(const RecordInputs& inputs, ListingFormat format,
                              const std::string& listingPath, uint64_t listingBytes,
                              const std::string& listingSha256, const std::string& createdUtc,
                              const std::string& user) {
  Json record;
  record["format"] = kFormatName;
  // Records of a REDCap pair carry members the first format does not have; CSV listings since
  // the first format write names that start like a formula in another form.
  record["format_version"] =
      inputs.redcapTable || format == ListingFormat::Csv ? kPairFormatVersion : kFormatVersion;
  record["program"] = {{"name", kProgramTitle}, {"version", SORTILEX_VERSION}};
  record["generator"] = {{"name", kGeneratorName}, {"version", kGeneratorVersion}};
  record["seed"] = listSeedText(inputs.seed);
  record["created_utc"] = createdUtc;
  record["user"] = user;
  record["settings"] = inputs.settingsText;
  Json options;
  options["columns"] = inputs.options.columns;
  options["cell_spacing"] = inputs.options.cellSpacing;
  options["border"] = inputs.options.border;
  if (inputs.options.runsTestLevel) {
    // The shortest text of the float, so that reading it back gives the same level; read
    // without strtod, which follows the user's locale in the desktop program.
    const std::string shortest = floatText(*inputs.options.runsTestLevel, FloatNotation::Shortest);
    double level = 0;
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), level);
    options["runs_test_level"] = level;
  } else {
    options["runs_test_level"] = nullptr;
  }
  record["options"] = options;
  record["listing"] = {
      {"file", std::filesystem::path(listingPath).filename().string()},
      {"kind", listingKindName(format)},
      {"bytes", listingBytes},
      {"sha256", listingSha256},
  };
  Json counts = Json::object();
  for (const auto& [name, count] : inputs.counts) counts[name] = count;
  record["counts"] = counts;
  if (inputs.redcapField) {
    Json redcap = {{"field", *inputs.redcapField}};
    if (inputs.redcapTable) redcap["table"] = *inputs.redcapTable;
    if (inputs.pairedSha256) redcap["paired_sha256"] = *inputs.pairedSha256;
    if (inputs.redcapConcealed) redcap["concealed"] = true;
    record["redcap"] = redcap;
  }
  // Names are the program's UTF-8, but a stray byte (a name kept as typed) must not stop the
  // record: the writer replaces what it cannot encode.
  return record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

ListingRecord parseListingRecord(const std::string& text) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception& e) {
    fault("", e.what());
  }
  if (!json.is_object()) fault("", "the top level is not an object");
  if (stringMember(json, "format") != kFormatName) fault("format", "is not \"sortilex-record\"");
  const int64_t version = integerMember(json, "format_version", 1, INT32_MAX);
  if (version != kFormatVersion && version != kPairFormatVersion) {
    fault("format_version", "is a version this program does not read");
  }
  ListingRecord record;
  record.formatVersion = static_cast<int>(version);
  const Json& program = member(json, "program", "");
  record.programName = stringMember(program, "name", "program");
  record.programVersion = stringMember(program, "version", "program");
  const Json& generator = member(json, "generator", "");
  record.generatorName = stringMember(generator, "name", "generator");
  record.generatorVersion =
      static_cast<int>(integerMember(generator, "version", 0, INT32_MAX, "generator"));
  const auto seed = parseListSeed(stringMember(json, "seed"));
  if (!seed) fault("seed", "is not a decimal number from 0 to 18446744073709551615");
  record.seed = *seed;
  record.createdUtc = stringMember(json, "created_utc");
  record.user = stringMember(json, "user");
  record.settingsText = stringMember(json, "settings");

  const Json& options = member(json, "options", "");
  record.options.columns =
      static_cast<int16_t>(integerMember(options, "columns", 1, 10, "options"));
  record.options.cellSpacing =
      static_cast<int16_t>(integerMember(options, "cell_spacing", 0, 5, "options"));
  const Json& border = member(options, "border", "options");
  if (!border.is_boolean()) fault("options.border", "is not true or false");
  record.options.border = border.get<bool>();
  const Json& level = member(options, "runs_test_level", "options");
  if (!level.is_null()) {
    if (!level.is_number()) fault("options.runs_test_level", "is not a number or null");
    const double value = level.get<double>();
    if (!(value > 0.0 && value < 0.35)) fault("options.runs_test_level", "is out of range");
    record.options.runsTestLevel = static_cast<float>(value);
  }

  const Json& listing = member(json, "listing", "");
  record.listingFile = stringMember(listing, "file", "listing");
  record.kind = kindOf(stringMember(listing, "kind", "listing"));
  record.bytes = static_cast<uint64_t>(integerMember(listing, "bytes", 0, INT64_MAX, "listing"));
  record.sha256 = stringMember(listing, "sha256", "listing");
  if (record.sha256.size() != 64 ||
      record.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
    fault("listing.sha256", "is not 64 lower-case hexadecimal digits");
  }
  const Json& counts = member(json, "counts", "");
  if (!counts.is_object()) fault("counts", "is not an object");
  for (const auto& [name, count] : counts.items()) {
    if (!count.is_number_integer()) fault("counts", "holds a count that is not a whole number");
    record.counts.emplace_back(name, count.get<int>());
  }
  if (json.contains("redcap")) {
    const Json& redcap = member(json, "redcap", "");
    record.redcapField = stringMember(redcap, "field", "redcap");
    if (redcap.contains("table")) record.redcapTable = stringMember(redcap, "table", "redcap");
    if (redcap.contains("paired_sha256")) {
      record.pairedSha256 = stringMember(redcap, "paired_sha256", "redcap");
    }
    if (redcap.contains("concealed")) {
      const Json& concealed = member(redcap, "concealed", "redcap");
      if (!concealed.is_boolean()) fault("redcap.concealed", "is not true or false");
      if (version < kPairFormatVersion) fault("redcap.concealed", "belongs to format version 2");
      record.redcapConcealed = concealed.get<bool>();
    }
    if (record.kind != ListingFormat::Csv) fault("redcap", "belongs to a csv listing only");
  }
  return record;
}

std::string utcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string loginName() {
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return entry->pw_name;
  for (const char* variable : {"LOGNAME", "USER"}) {
    if (const char* value = std::getenv(variable); value && *value) return value;
  }
  return std::to_string(geteuid());
}

}  // namespace sortilex
