#include "app/cli/CliArgs.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/ListSeed.h"

namespace sortilex {

namespace {

/// A whole decimal number, digits only, from lo to hi.
bool parseBounded(std::string_view text, uint64_t lo, uint64_t hi, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && value >= lo && value <= hi;
}

std::optional<ListingFormat> parseFormat(std::string_view text) {
  if (text == "html") return ListingFormat::Html;
  if (text == "text") return ListingFormat::Text;
  if (text == "window") return ListingFormat::Window;
  if (text == "clipboard") return ListingFormat::Clipboard;
  if (text == "csv") return ListingFormat::Csv;
  return std::nullopt;
}

/// An option's value as typed; checked after parsing, with the tool's own messages.
CLI::Option* textOption(CLI::App& app, const std::string& names, std::optional<std::string>& to) {
  return app
      .add_option_function<std::string>(
          names, [&to](const std::string& value) { to = value; }, "")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

/// The first argument that looks like an option but names none of ours, for the usage message.
std::string firstUnknownOption(const std::vector<std::string>& args) {
  static const char* const kKnown[] = {
      "-o",          "--output",    "--format",      "--columns", "--cell-spacing",
      "--runs-test", "--seed",      "--border",      "--record",  "--no-record",
      "--report",    "--no-report", "--report-json", "--field",   "--concealed"};
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-') continue;
    const std::string name = arg.substr(0, arg.find('='));
    if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) return arg;
  }
  return args.empty() ? std::string() : args.back();
}

}  // namespace

CliParseResult parseCliArgs(const std::vector<std::string>& args) {
  CliParseResult result;
  CliOptions& options = result.options;

  // --help and --version answer whatever else is on the line.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help") options.help = true;
    if (arg == "--version") options.version = true;
  }
  if (options.help || options.version) return result;

  CLI::App app("sortilex-cli", "sortilex-cli");
  app.set_help_flag();
  app.allow_windows_style_options(false);
  std::optional<std::string> output, format, columns, cellSpacing, level, seed, field;
  textOption(app, "-o,--output", output);
  textOption(app, "--format", format);
  textOption(app, "--columns", columns);
  textOption(app, "--cell-spacing", cellSpacing);
  textOption(app, "--runs-test", level);
  textOption(app, "--seed", seed);
  std::optional<std::string> reportJson;
  textOption(app, "--field", field);
  textOption(app, "--report-json", reportJson);
  bool border = false, record = false, noRecord = false, report = false, noReport = false;
  app.add_flag("--border", border)->disable_flag_override();
  app.add_flag("--record", record)->disable_flag_override();
  app.add_flag("--no-record", noRecord)->disable_flag_override();
  app.add_flag("--report", report)->disable_flag_override();
  app.add_flag("--no-report", noReport)->disable_flag_override();
  bool concealed = false;
  app.add_flag("--concealed", concealed)->disable_flag_override();
  std::vector<std::string> positional;
  app.add_option("SETTINGS", positional);

  CLI::App* verify = app.add_subcommand("verify", "checks a listing against its record");
  std::vector<std::string> verifyArgs;
  verify->add_option("LISTING", verifyArgs);
  CLI::App* reportCommand =
      app.add_subcommand("report", "writes the balance report of a listing from its record");
  std::vector<std::string> reportArgs;
  reportCommand->add_option("LISTING", reportArgs);
  std::optional<std::string> reportCommandJson;
  textOption(*reportCommand, "--report-json", reportCommandJson);
  CLI::App* redcap = app.add_subcommand("redcap", "writes the REDCap allocation tables");
  // Its options are the tool's own; only the settings file is its.
  redcap->fallthrough();
  std::vector<std::string> redcapArgs;
  redcap->add_option("SETTINGS", redcapArgs);

  // CLI11 reads the arguments from the back.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    // "--seed: 1 required TEXT missing": the option's name comes first.
    const std::string text = error.what();
    result.error = "option " + text.substr(0, text.find(':')) + " needs a value";
    return result;
  } catch (const CLI::ExtrasError&) {
    result.error = "unknown option " + firstUnknownOption(args);
    return result;
  } catch (const CLI::ParseError& error) {
    result.error = error.what();
    return result;
  }
  auto fail = [&result](std::string text) {
    result.error = std::move(text);
    return result;
  };

  if (verify->parsed() || reportCommand->parsed()) {
    const bool isVerify = verify->parsed();
    const std::vector<std::string>& rest = isVerify ? verifyArgs : reportArgs;
    const std::string name = isVerify ? "verify" : "report";
    options.command = isVerify ? CliCommand::Verify : CliCommand::Report;
    if (rest.empty()) return fail(name + " needs the listing file");
    if (rest.size() > 2) return fail(name + " takes a listing file and at most a record");
    if (rest[0].empty()) return fail("the listing file name is empty");
    options.listingPath = rest[0];
    if (rest.size() == 2) options.recordPath = rest[1];
    if (reportCommandJson) {
      if (reportCommandJson->empty()) return fail("option --report-json needs a path");
      options.reportJsonPath = *reportCommandJson;
    }
    return result;
  }

  if (*redcap) {
    options.command = CliCommand::Redcap;
    if (!field) return fail("redcap needs --field NAME, the randomisation field");
    if (!output || output->empty() || *output == "-") {
      return fail("redcap needs -o PREFIX, the start of the two tables' file names");
    }
    if (format) return fail("redcap writes CSV tables and takes no --format");
    options.redcapField = *field;
    options.redcapConcealed = concealed;
    positional.insert(positional.end(), redcapArgs.begin(), redcapArgs.end());
  } else if (field) {
    return fail("--field belongs to the redcap command");
  } else if (concealed) {
    return fail("--concealed belongs to the redcap command");
  }

  uint64_t number = 0;
  if (output) {
    if (output->empty()) return fail("option --output needs a path");
    options.outputPath = *output;
  }
  if (format) {
    options.format = parseFormat(*format);
    if (!options.format) return fail("--format must be html, text, window, clipboard or csv");
  }
  if (columns) {
    if (!parseBounded(*columns, 1, 10, number)) return fail("--columns must be 1 to 10");
    options.columns = static_cast<int16_t>(number);
  }
  if (cellSpacing) {
    if (!parseBounded(*cellSpacing, 0, 5, number)) return fail("--cell-spacing must be 0 to 5");
    options.cellSpacing = static_cast<int16_t>(number);
  }
  options.runsTestLevel = level;
  if (seed) {
    options.seed = parseListSeed(*seed);
    if (!options.seed) return fail("--seed must be a whole number from 0 to 18446744073709551615");
  }
  options.border = border;
  if (record && noRecord) return fail("--record and --no-record cannot both be given");
  if (record || noRecord) options.record = record;
  if (report && noReport) return fail("--report and --no-report cannot both be given");
  if (report || noReport) options.report = report;
  if (reportJson) {
    if (reportJson->empty()) return fail("option --report-json needs a path");
    options.reportJsonPath = *reportJson;
  }

  if (positional.empty()) return fail("a settings file is needed");
  if (positional.size() > 1) return fail("only one settings file can be given");
  if (positional[0].empty()) return fail("the settings file name is empty");
  options.settingsPath = positional[0];
  return result;
}

std::string cliUsageText() {
  return "Usage: sortilex-cli [options] SETTINGS.stg\n"
         "       sortilex-cli verify LISTING [RECORD]\n"
         "       sortilex-cli report LISTING [RECORD] [--report-json PATH]\n"
         "       sortilex-cli redcap SETTINGS.stg --field NAME -o PREFIX [--seed N]\n"
         "                    [--concealed]\n"
         "Writes a random allocation list for the settings file SETTINGS.stg, or checks that a\n"
         "listing file is the list its record describes.\n"
         "\n"
         "  -o, --output PATH    where the list goes; \"-\" (the default) is standard output\n"
         "  --format KIND        html, text, window, clipboard or csv; by default from PATH's\n"
         "                       last three letters (htm, txt, csv, any case), and text on\n"
         "                       standard output\n"
         "  --columns N          1 to 10 (default 6)\n"
         "  --cell-spacing N     0 to 5 (default 1)\n"
         "  --border             table border on\n"
         "  --runs-test LEVEL    apply the runs test at LEVEL; the report goes to standard error\n"
         "  --seed N             the list seed, 0 to 18446744073709551615: the same seed,\n"
         "                       settings file, options and generator version give the same\n"
         "                       list byte for byte; without it (and without a seed in the\n"
         "                       settings file) a fresh seed is drawn. \"Seed: N\" goes to\n"
         "                       standard error for every list written\n"
         "  --record, --no-record\n"
         "                       write (or not) PATH.record.json beside a listing file; by\n"
         "                       default as the settings file says (on when it says nothing)\n"
         "  --report, --no-report\n"
         "                       write (or not) PATH.report.htm, the balance and\n"
         "                       predictability report, beside a listing file; by default as\n"
         "                       the settings file says (on when it says nothing)\n"
         "  --report-json PATH   the report's figures as JSON (\"-\": standard output)\n"
         "  --help, --version\n"
         "\n"
         "verify LISTING [RECORD]: RECORD defaults to LISTING.record.json. Checks the\n"
         "listing's SHA-256 against the record and makes the list again from the record's\n"
         "settings, options and seed. report LISTING [RECORD]: verifies the same way, then\n"
         "writes LISTING.report.htm (and --report-json PATH) for it.\n"
         "\n"
         "redcap SETTINGS.stg --field NAME -o PREFIX: writes REDCap's allocation tables\n"
         "PREFIX_production.csv (from the list seed) and PREFIX_development.csv (from a seed\n"
         "derived from it), NAME being the randomisation field; each gets its record.\n"
         "--concealed adds the column redcap_randomization_number, each subject's code, for\n"
         "REDCap's concealed randomisation.\n"
         "\n"
         "Exit status: 0 when the list was written (verify: identical), 1 when the settings,\n"
         "the options or the generation check refused, or a record could not be written\n"
         "(verify: a difference, or another generator version), 2 for a usage error (verify: an\n"
         "unreadable listing or an unreadable or malformed record).\n";
}

}  // namespace sortilex
