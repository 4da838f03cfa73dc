#include "app/cli/CliArgs.h"

#include <charconv>
#include <string_view>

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
  return std::nullopt;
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

  auto fail = [&result](std::string text) {
    result.error = std::move(text);
    return result;
  };

  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }

    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    if (name == "-o") name = "--output";

    const bool takesValue = name == "--output" || name == "--format" || name == "--columns" ||
                            name == "--cell-spacing" || name == "--runs-test" || name == "--seed";
    if (name == "--border") {
      if (inlineValue) return fail("option --border takes no value");
      options.border = true;
      continue;
    }
    if (!takesValue) return fail("unknown option " + arg);

    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else {
      if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
      value = args[++i];
    }

    uint64_t number = 0;
    if (name == "--output") {
      if (value.empty()) return fail("option --output needs a path");
      options.outputPath = value;
    } else if (name == "--format") {
      options.format = parseFormat(value);
      if (!options.format) return fail("--format must be html, text, window or clipboard");
    } else if (name == "--columns") {
      if (!parseBounded(value, 1, 10, number)) return fail("--columns must be 1 to 10");
      options.columns = static_cast<int16_t>(number);
    } else if (name == "--cell-spacing") {
      if (!parseBounded(value, 0, 5, number)) return fail("--cell-spacing must be 0 to 5");
      options.cellSpacing = static_cast<int16_t>(number);
    } else if (name == "--runs-test") {
      options.runsTestLevel = value;
    } else {
      if (!parseBounded(value, 0, UINT64_MAX, number)) {
        return fail("--seed must be a whole number from 0 to 18446744073709551615");
      }
      options.seed = number;
    }
  }

  if (positional.empty()) return fail("a settings file is needed");
  if (positional.size() > 1) return fail("only one settings file can be given");
  if (positional[0].empty()) return fail("the settings file name is empty");
  options.settingsPath = positional[0];
  return result;
}

std::string cliUsageText() {
  return "Usage: sortilex-cli [options] SETTINGS.stg\n"
         "Writes a random allocation list for the settings file SETTINGS.stg.\n"
         "\n"
         "  -o, --output PATH    where the list goes; \"-\" (the default) is standard output\n"
         "  --format KIND        html, text, window or clipboard; by default from PATH's last\n"
         "                       three letters (htm, txt, any case), and text on standard\n"
         "                       output\n"
         "  --columns N          1 to 10 (default 6)\n"
         "  --cell-spacing N     0 to 5 (default 1)\n"
         "  --border             table border on\n"
         "  --runs-test LEVEL    apply the runs test at LEVEL; the report goes to standard error\n"
         "  --seed N             reproducible list: the same seed, settings file, options and\n"
         "                       program version give the same output byte for byte\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 when the list was written, 1 when the settings, the options or the\n"
         "generation check refused (nothing written), 2 for a usage error.\n";
}

}  // namespace sortilex
