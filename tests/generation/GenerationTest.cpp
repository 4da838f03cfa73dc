// SPDX-License-Identifier: GPL-3.0-or-later
#include "generation/Generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/SampleSize.h"
#include "tests/support/FakeOptionsView.h"
#include "tests/support/RecordingListing.h"
#include "tests/support/RecordingMessages.h"
#include "util/SortilexError.h"

namespace sortilex {
namespace {

using testing::EventLog;

/// A front end whose options step presses OK with a scripted level, or Cancel.
class ScriptedFrontEnd : public GenerationFrontEnd, private OptionsEditor {
 public:
  // The view writes to the same log as the front end, so their events appear in the order they
  // happened. The log and the message sink are held by reference and must outlive this object.
  ScriptedFrontEnd(EventLog& log, MessageSink& messages)
      : view(log), m_log(log), m_messages(messages) {}

  void sampleSizeRefused() override { m_log.push_back("focus sample size"); }
  // The pointers must be set before review, because showOpened and edit, the editor hooks passed
  // in through *this, use them.
  bool reviewOptions(OptionsState& options, RandomSource& random) override {
    m_state = &options;
    m_random = &random;
    return options.review(*this);
  }
  // Logging the seed lets the tests that compare the whole log notice a call made when no list
  // exists.
  void listMade(uint64_t seed) override { m_log.push_back("seed " + std::to_string(seed)); }
  // A comma differs from the usual point, so a report that ignored this setting would be caught.
  std::string decimalPoint() const override { return ","; }

  bool cancel = false;
  testing::FakeOptionsView view;
  bool loadingWhileShown = false;

 private:
  void showOpened() override {
    m_log.push_back("options opened");
    // Captured at this moment because the loading state is over again by the time the command
    // returns.
    loadingWhileShown = m_state->loading();
  }
  // Presses one button and returns. A refused OK is not retried; its traces are the message, tab
  // and focus events in the log.
  void edit() override {
    if (cancel) {
      m_state->pressCancel();
    } else {
      m_state->pressOK(view, m_messages, *m_random);
    }
  }

  EventLog& m_log;
  MessageSink& m_messages;
  RandomSource* m_random = nullptr;
  OptionsState* m_state = nullptr;
};

/// Records the list, or fails as a destination can: a cancel of its choice, or an error.
class ScriptedDestination : public ListingDestination {
 public:
  explicit ScriptedDestination(EventLog& log) : m_log(log) {}
  bool choose() override {
    m_log.push_back("choose");
    // Returning false plays the user's cancel, after which deliver must not be called.
    return !cancelled;
  }
  bool deliver(const MadeList& made) override {
    m_log.push_back("deliver");
    // Thrown after the event is logged but before the walk, so the listing stays empty.
    if (raise) throw fileAccessError("GenerateText", "disk full");
    walkList(made.list, made.settings.Columns, listing);
    return true;
  }
  bool raise = false;
  bool cancelled = false;
  testing::RecordingListing listing;

 private:
  EventLog& m_log;
};

class GenerationTest : public ::testing::Test {
 public:  // the case table arranges through the fixture
  // Also called by hand between the rows of the refusal table, so it must restore every model
  // value and setting a row changes, such as the sample size text and the block size.
  void SetUp() override {
    model.setNumberOfGroups(2);
    model.setGroupName(1, "A");
    model.setGroupName(2, "B");
    model.setSampleSizeText("8");
    settings.CodeLength = 1;  // raised to the minimum for 8 subjects when the options open
    settings.prBlockOption = BlockOptionKind::EqualSize;
    settings.prEqBlockSize = "4";
  }
  bool run() { return generation.run(frontEnd, destination); }
  std::vector<std::string> messagesOnly() const {
    std::vector<std::string> out;
    for (const std::string& e : log)
      if (e.rfind("msg:", 0) == 0) out.push_back(e.substr(4));
    return out;
  }

  // Members are constructed in this order, and later ones are built from earlier ones: the log
  // comes before its writers, the settings before the model and options, and generation last.
  EventLog log;
  testing::RecordingMessages messages{log};
  RandomizationSettings settings;
  PlainSettingsModel model{settings};
  OptionsState options{settings};
  AlphaNumTable table = BuildAlphaNumChar();
  ScriptedFrontEnd frontEnd{log, messages};
  ScriptedDestination destination{log};
  Generation generation{model, options, messages, table};
};

TEST_F(GenerationTest, AWholeListRunsEveryStepInOrderAndEndsWithTheReport) {
  settings.PerformRuns = true;
  EXPECT_TRUE(run());
  // Stops here on a short log, since the next lines index into it.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "options opened");
  EXPECT_EQ(log[1], "choose");
  EXPECT_EQ(log[2], "deliver");
  EXPECT_TRUE(frontEnd.loadingWhileShown);
  EXPECT_FALSE(options.loading());
  EXPECT_EQ(settings.CodeLength, OptionsState::codeLengthMinimum(8));
  // The schedule the confirmed options built, each block of four balanced.
  ASSERT_EQ(destination.listing.blocks.size(), settings.Schedule.size() - 1);
  for (const auto& block : destination.listing.entries()) {
    int a = 0;
    for (const auto& [code, name] : block) a += name == "A";
    // Two equal groups in a block of four leave two subjects for A.
    EXPECT_EQ(a, 2);
  }
  // The test sets no seed, so the P values may be equal or differ, and either form of the report
  // is accepted.
  const auto shown = messagesOnly();
  ASSERT_EQ(shown.size(), 1u);
  // The front end's decimal separator.
  EXPECT_EQ(
      shown[0].rfind("Runs test:", 0) == 0 || shown[0].rfind("P value of Runs test = ", 0) == 0,
      true);
  EXPECT_NE(shown[0].find(','), std::string::npos);
}

TEST_F(GenerationTest, RefusalsAndCancelsEndTheCommandWithoutAList) {
  struct Case {
    const char* name;
    std::function<void(GenerationTest&)> arrange;
    std::vector<std::string> events;  // after the run, messages as "msg:..."
  };
  // The rows stop at successive points: the sample size is refused before the options open, a
  // cancel or an invalid block size ends the command before a destination is chosen, and the last
  // row ends it before delivery. A block of 3 can't be split evenly between two groups.
  const Case cases[] = {
      {"no sample size",
       [](GenerationTest& t) { t.model.setSampleSizeText("0"); },
       {std::string("msg:") + kMsgSpecifySampleSize, "focus sample size"}},
      {"sample size out of range",
       [](GenerationTest& t) { t.model.setSampleSizeText("40000"); },
       {std::string("msg:") + kMsgSampleSizeRange, "focus sample size"}},
      {"cancel", [](GenerationTest& t) { t.frontEnd.cancel = true; }, {"options opened"}},
      {"invalid options",
       [](GenerationTest& t) { t.settings.prEqBlockSize = "3"; },
       {"options opened", std::string("msg:") + kMsgEqualSizeNotDivisible, "tab:Blocks",
        "focus:EqBlockSizeTxt"}},
      {"destination cancelled",
       [](GenerationTest& t) { t.destination.cancelled = true; },
       {"options opened", "choose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous row's change. The two cancel flags belong to the fakes, not to SetUp,
    // and are reset separately below.
    GenerationTest::SetUp();
    // Switched on so that the absence of a runs report in the expected events means something.
    settings.PerformRuns = true;
    frontEnd.cancel = false;
    destination.cancelled = false;
    log.clear();
    c.arrange(*this);
    EXPECT_FALSE(run());
    EXPECT_EQ(log, c.events);  // no runs report after an incomplete list
    EXPECT_TRUE(destination.listing.blocks.empty());
  }
}

TEST_F(GenerationTest, AnErrorOfTheDestinationIsReportedAndNoRunsReportFollows) {
  settings.PerformRuns = true;
  destination.raise = true;
  // The exception must not escape the command; it becomes a message and a false result.
  EXPECT_FALSE(run());
  const auto shown = messagesOnly();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "Error Description: Path/File access error (disk full)\r\nError Number: 75\r\n"
            "Error Source: GenerateText");
}

TEST_F(GenerationTest, AConfirmationOfAnEarlierCommandDoesNotCountAgain) {
  EXPECT_TRUE(run());
  ASSERT_EQ(options.SelectedCmd(), 1);
  // The next OK is refused: SelectedCmd still says 1, but nothing was confirmed this time.
  settings.prEqBlockSize = "3";
  // Drops the first command's events, so the count below concerns the second one alone.
  log.clear();
  EXPECT_FALSE(run());
  EXPECT_EQ(std::count(log.begin(), log.end(), "deliver"), 0);
}

TEST(RefuseSampleSizeTest, IsSharedByGenerateAndTheOptionsCommand) {
  RandomizationSettings settings;
  PlainSettingsModel model(settings);
  testing::RecordingMessages messages;
  model.setSampleSizeText("12");
  EXPECT_FALSE(refuseSampleSize(model, messages));
  model.setSampleSizeText("-3");
  EXPECT_TRUE(refuseSampleSize(model, messages));
  model.setSampleSizeText("1e9");
  EXPECT_TRUE(refuseSampleSize(model, messages));
  // Two texts for three calls also show that the accepted 12 produced no message. A negative size
  // gets the same wording as an unspecified one.
  EXPECT_EQ(messages.texts(),
            (std::vector<std::string>{kMsgSpecifySampleSize, kMsgSampleSizeRange}));
}

}  // namespace
}  // namespace sortilex
