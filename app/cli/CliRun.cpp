#include "app/cli/CliRun.h"

#include <memory>
#include <sstream>
#include <string>

#include "engine/Clock.h"
#include "engine/Numbers.h"
#include "engine/RandomSource.h"
#include "engine/RandomizationSettings.h"
#include "engine/SubjectCodes.h"
#include "generation/Generation.h"
#include "options/OptionsState.h"
#include "output/Listings.h"
#include "settings/SettingsFile.h"
#include "util/FloatText.h"
#include "util/SortilexError.h"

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

/// The command line's choices as the user's edits in the opened dialog, then OK.
class CliFrontEnd : public GenerationFrontEnd, private OptionsEditor {
 public:
  CliFrontEnd(const CliOptions& options, RandomizationSettings& settings, MessageSink& messages,
              RandomSource& random)
      : m_cli(options), m_settings(settings), m_messages(messages), m_random(random) {}

  bool reviewOptions(OptionsState& options) override {
    m_state = &options;
    return options.review(*this);
  }

 private:
  void showOpened() override {}
  void edit() override {
    m_settings.Columns = m_cli.columns;
    std::string levelText = floatText(m_settings.SigLevel, FloatNotation::Fixed);
    if (m_cli.runsTestLevel) {
      m_state->setPerformRuns(true);
      levelText = *m_cli.runsTestLevel;
      m_state->setSigLevel(static_cast<float>(leadingNumberValue(levelText)));
    }
    CliOptionsView view(levelText, m_cli.border, m_cli.cellSpacing);
    m_state->pressOK(view, m_messages, m_random);
  }

  const CliOptions& m_cli;
  RandomizationSettings& m_settings;
  MessageSink& m_messages;
  RandomSource& m_random;
  OptionsState* m_state = nullptr;
};

/// A file of the chosen format, or standard output. Standard output gets the list only when
/// it was made whole in memory, so a failure never leaves half a list in a pipe.
class CliDestination : public ListingDestination {
 public:
  CliDestination(ListingFormat format, const std::string& path, std::ostream& out)
      : m_format(format), m_path(path), m_out(out) {}

  bool deliver(ListingJob job) override {
    if (m_path != "-") {
      writeListingFile(m_format, m_path, job);
      return true;
    }
    std::ostringstream text;
    writeListing(m_format, text, job);
    const std::string bytes = text.str();
    m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_out.flush();
    if (!m_out) throw fileAccessError("sortilex-cli", "standard output");
    return true;
  }

 private:
  ListingFormat m_format;
  const std::string& m_path;
  std::ostream& m_out;
};

std::optional<ListingFormat> formatFor(const CliOptions& options, MessageSink& messages) {
  if (options.format) return options.format;
  if (options.outputPath == "-") return ListingFormat::Text;
  switch (listingKindForPath(options.outputPath)) {
    case ListingKind::Html:
      return ListingFormat::Html;
    case ListingKind::Text:
      return ListingFormat::Text;
    case ListingKind::Refused:
      break;
  }
  messages.showMessage(kMsgOnlyHtmOrText);
  return std::nullopt;
}

}  // namespace

int runCli(const CliOptions& options, std::ostream& out, MessageSink& messages) {
  const std::optional<ListingFormat> format = formatFor(options, messages);
  if (!format) return kExitRefused;

  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  try {
    readSettingsFile(options.settingsPath, model);
  } catch (const SortilexError& error) {
    messages.showMessage(errorReportText(error));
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

  OptionsState state(settings);
  const AlphaNumTable table = BuildAlphaNumChar();
  CliFrontEnd frontEnd(options, settings, messages, random);
  CliDestination destination(*format, options.outputPath, out);
  Generation generation(model, state, messages, random, table);
  return generation.run(frontEnd, destination) ? kExitWritten : kExitRefused;
}

}  // namespace sortilex
