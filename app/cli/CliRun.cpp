#include "app/cli/CliRun.h"

#include <memory>
#include <sstream>
#include <string>

#include "engine/RunsReport.h"
#include "engine/Clock.h"
#include "engine/GenerationCheck.h"
#include "engine/Numbers.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SampleSize.h"
#include "util/SortilexError.h"
#include "engine/SubjectCodes.h"
#include "options/OptionsState.h"
#include "util/AtomicFile.h"
#include "output/Listings.h"
#include "settings/SettingsFile.h"
#include "util/FloatText.h"

namespace sortilex {

namespace {

/// The options dialog as the command line fills it: the level box, the border box and the
/// cell spacing bar hold what the options say; tabs and focus have nowhere to go.
class CliOptionsView : public OptionsView {
 public:
  CliOptionsView(std::string levelText, bool border, int16_t cellSpacing)
      : m_levelText(std::move(levelText)), m_border(border), m_cellSpacing(cellSpacing) {}
  void selectTab(OptionsTab) override {}
  void focusControl(OptionsControl) override {}
  std::string levelText() const override { return m_levelText; }
  bool tableBorderTicked() const override { return m_border; }
  int16_t cellSpacingValue() const override { return m_cellSpacing; }

 private:
  std::string m_levelText;
  bool m_border;
  int16_t m_cellSpacing;
};

std::optional<CliFormat> formatFor(const CliOptions& options, MessageSink& messages) {
  if (options.format) return options.format;
  if (options.outputPath == "-") return CliFormat::Text;
  switch (listingKindForPath(options.outputPath)) {
    case ListingKind::Html:
      return CliFormat::Html;
    case ListingKind::Text:
      return CliFormat::Text;
    case ListingKind::Refused:
      break;
  }
  messages.showMessage(kMsgOnlyHtmOrText);
  return std::nullopt;
}

/// Writes the whole list to memory, so that nothing reaches the stream unless it all worked.
std::string listingText(CliFormat format, ListingJob job) {
  if (format == CliFormat::Clipboard) return clipboardListingText(job);
  std::ostringstream text;
  if (format == CliFormat::Html) {
    writeHtmlListing(text, job);
  } else if (format == CliFormat::Window) {
    writeWindowListing(text, job);
  } else {
    writeTextListing(text, job);
  }
  return text.str();
}

void writeListingFile(CliFormat format, const std::string& path, ListingJob job) {
  switch (format) {
    case CliFormat::Html:
      GenerateHtm(path, job);
      return;
    case CliFormat::Text:
      GenerateText(path, job);
      return;
    case CliFormat::Window:
      writeWindowFile(path, job);
      return;
    case CliFormat::Clipboard:
      writeFileAtomically(
          path,
          [&job](std::ostream& out) {
            const std::string text = clipboardListingText(job);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
          },
          "OutputToClipBoard");
      return;
  }
}

}  // namespace

int runCli(const CliOptions& options, std::ostream& out, MessageSink& messages) {
  const std::optional<CliFormat> format = formatFor(options, messages);
  if (!format) return kExitRefused;

  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  try {
    readSettingsFile(options.settingsPath, model);
  } catch (const SortilexError& error) {
    messages.showMessage(errorReportText(error));
    return kExitRefused;
  }

  settings.MinPValue = 1.0f;
  settings.MaxPValue = 0.0f;
  if (model.sampleSizeOutOfRange()) {
    messages.showMessage(kMsgSampleSizeRange);
    return kExitRefused;
  }
  if (settings.SampleSize <= 0) {
    messages.showMessage(kMsgSpecifySampleSize);
    return kExitRefused;
  }

  std::unique_ptr<Clock> clock;
  if (options.seed) {
    clock = std::make_unique<FixedClock>();
  } else {
    clock = std::make_unique<SystemClock>();
  }
  RandomSource random(*clock);
  random.setSeed(options.seed ? *options.seed : RandomSource::entropySeed());

  // The options dialog: opening takes the snapshot and raises the code length; then the
  // command line's choices are the user's edits, and OK validates them.
  OptionsState state(settings);
  state.setLoading(true);
  state.takeSnapshot();
  state.fitCodeLengthForOpening();
  state.setLoading(false);
  settings.Columns = options.columns;
  std::string levelText = floatText(settings.SigLevel, FloatNotation::Fixed);
  if (options.runsTestLevel) {
    state.setPerformRuns(true);
    levelText = *options.runsTestLevel;
    state.setSigLevel(static_cast<float>(leadingNumberValue(levelText)));
  }
  CliOptionsView view(levelText, options.border, options.cellSpacing);
  if (!state.pressOK(view, messages, random)) return kExitRefused;

  if (!CanGenerate(settings, messages)) return kExitRefused;

  try {
    const AlphaNumTable table = BuildAlphaNumChar();
    const SubjectCodes codes = CreateCodeArr(settings, random, table);
    const ListingJob job{settings, codes, random, messages};
    if (options.outputPath == "-") {
      const std::string text = listingText(*format, job);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.flush();
      if (!out) throw fileAccessError("sortilex-cli", "standard output");
    } else {
      writeListingFile(*format, options.outputPath, job);
    }
  } catch (const SortilexError& error) {
    messages.showMessage(errorReportText(error));
    return kExitRefused;
  }

  if (settings.PerformRuns) {
    messages.showMessage(runsTestReport(settings.MinPValue, settings.MaxPValue, "."));
  }
  return kExitWritten;
}

}  // namespace sortilex
