#include "options/OptionsState.h"

#include <cmath>
#include <optional>

#include "engine/ListSeed.h"
#include "engine/Numbers.h"
#include "options/BlockSizes.h"
#include "util/SortilexError.h"

namespace sortilex {

void OptionsState::takeSnapshot() {
  m_snapshot =
      Snapshot{m_settings.CodeAlphaNum,  m_settings.CodeSeqRandom, m_settings.CodeLength,
               m_settings.prBlockOption, m_settings.prEqBlockSize, m_settings.prUnEqBlockSize,
               m_settings.SigLevel,      m_settings.PerformRuns};
  m_hasSnapshot = true;
}

void OptionsState::restoreSnapshot() {
  // Before the first opening there is nothing to go back to; zeros would be worse than nothing.
  if (!m_hasSnapshot) return;
  m_settings.CodeAlphaNum = m_snapshot.codeAlphaNum;
  m_settings.CodeSeqRandom = m_snapshot.codeSeqRandom;
  m_settings.CodeLength = m_snapshot.codeLength;
  m_settings.prBlockOption = m_snapshot.blockOption;
  m_settings.prEqBlockSize = m_snapshot.eqBlockSize;
  m_settings.prUnEqBlockSize = m_snapshot.unEqBlockSize;
  m_settings.SigLevel = m_snapshot.sigLevel;
  m_settings.PerformRuns = m_snapshot.performRuns;
}

int16_t OptionsState::codeLengthMinimum(int16_t sampleSize) {
  // The dialog never opens without a sample size; the logarithm of 0 or less has no minimum.
  if (sampleSize < 1) return 1;
  return static_cast<int16_t>(roundHalfEven(std::log10(static_cast<double>(sampleSize))) + 1);
}

void OptionsState::fitCodeLengthForOpening() {
  const int16_t minimum = codeLengthMinimum(m_settings.SampleSize);
  if (m_settings.CodeLength < minimum) m_settings.CodeLength = minimum;
  if (m_settings.CodeLength > kMaxCodeLength) m_settings.CodeLength = kMaxCodeLength;
}

namespace {

/// A dialog with nowhere to move: for rebuilding a schedule that was already accepted.
class SilentOptionsView : public OptionsView {
 public:
  void selectTab(OptionsTab) override {}
  void focusControl(OptionsControl) override {}
  std::string levelText() const override { return {}; }
  bool tableBorderTicked() const override { return false; }
  int16_t cellSpacingValue() const override { return 0; }
};

}  // namespace

bool OptionsState::rebuildSchedule(MessageSink& messages, RandomSource& random) {
  SilentOptionsView view;
  return !refusesSchedule(view, messages, random);
}

bool OptionsState::refusesSchedule(OptionsView& view, MessageSink& messages, RandomSource& random) {
  BlockSchedule& schedule = m_settings.Schedule;
  schedule = emptyBlockSchedule();
  const int16_t sampleSize = m_settings.SampleSize;
  const int16_t groups = m_settings.NumberOfGroups;
  const BlockSizeContext context{sampleSize, groups, random, messages};

  const auto refuse = [&](const char* text, OptionsTab tab, std::optional<OptionsControl> control) {
    schedule = emptyBlockSchedule();
    messages.showMessage(text);
    view.selectTab(tab);
    if (control) view.focusControl(*control);
    return true;
  };

  const BlockOptionKind option = m_settings.prBlockOption;
  if (option == BlockOptionKind::EqualSize && leadingNumberValue(m_settings.prEqBlockSize) <= 0) {
    return refuse(kMsgSpecifyBlockSize, OptionsTab::Blocks, OptionsControl::EqBlockSizeTxt);
  }
  if (option == BlockOptionKind::RandomSizesOf &&
      NotValid(m_settings.prUnEqBlockSize, context, schedule)) {
    return refuse(kMsgSpecifyBlockSizes, OptionsTab::Blocks, OptionsControl::UnEqBlockSizeTxt);
  }

  switch (option) {
    case BlockOptionKind::OnlyOneBlock:
      SetForOnlyOneBlock(sampleSize, schedule);
      break;
    case BlockOptionKind::EqualSize: {
      // The divisibility test comes first and takes any 32-bit size, so 40001 for two groups
      // is refused as indivisible; only a divisible size is then checked against 16 bits.
      const double rounded = roundHalfEven(leadingNumberValue(m_settings.prEqBlockSize));
      const bool fits32 = rounded <= 2147483647.0;
      if (groups <= 0 || (fits32 && static_cast<int64_t>(rounded) % groups != 0)) {
        return refuse(kMsgEqualSizeNotDivisible, OptionsTab::Blocks,
                      OptionsControl::EqBlockSizeTxt);
      }
      if (rounded > 32767.0) {
        return refuse(kMsgBlockSizeTooLarge, OptionsTab::Blocks, OptionsControl::EqBlockSizeTxt);
      }
      const auto b = static_cast<int16_t>(rounded);
      // A value above 0 that rounds to 0 (0.4) would give blocks of nobody.
      if (b < 1) {
        return refuse(kMsgBlockSizeBelowOne, OptionsTab::Blocks, OptionsControl::EqBlockSizeTxt);
      }
      try {
        SetForEqualBlocks(b, sampleSize, schedule);
      } catch (const SortilexError&) {
        return refuse(kMsgBlockTotalTooLarge, OptionsTab::Blocks, OptionsControl::EqBlockSizeTxt);
      }
      break;
    }
    case BlockOptionKind::RandomSizesOf:
      break;  // drawn by NotValid
    case BlockOptionKind::RandomBlockSize:
      try {
        SetForRandomBlockSize(context, schedule);
      } catch (const SortilexError&) {
        return refuse(kMsgBlockTotalTooLarge, OptionsTab::Blocks,
                      OptionsControl::BlkOptRandomBlockSize);
      }
      break;
    default:
      // Only a settings file can carry such a value; an empty schedule must not be confirmed.
      return refuse(kMsgChooseBlockOption, OptionsTab::Blocks, std::nullopt);
  }

  return false;
}

bool OptionsState::NotValidInputs(OptionsView& view, MessageSink& messages, RandomSource& random) {
  if (refusesSchedule(view, messages, random)) return true;
  // The typed text is tested, not the stored 32-bit level: 0.35 as a float lies just below 0.35.
  const double level = leadingNumberValue(view.levelText());
  if (!(level > 0.0 && level < 0.35)) {
    messages.showMessage(kMsgSigLevel);
    view.selectTab(OptionsTab::Statistics);
    view.focusControl(OptionsControl::txtLevel);
    return true;
  }
  if (const auto seed = view.seedChoiceText(); seed && !seed->empty() && !parseListSeed(*seed)) {
    m_settings.Schedule = emptyBlockSchedule();
    messages.showMessage(kMsgSeedRange);
    view.selectTab(OptionsTab::Seed);
    view.focusControl(OptionsControl::txtSeed);
    return true;
  }
  return false;
}

bool OptionsState::review(OptionsEditor& editor) {
  const int confirmationsBefore = m_confirmations;
  m_loading = true;
  takeSnapshot();
  fitCodeLengthForOpening();
  editor.showOpened();
  m_loading = false;
  editor.edit();
  return m_selectedCmd == 1 && m_confirmations != confirmationsBefore;
}

bool OptionsState::pressOK(OptionsView& view, MessageSink& messages, RandomSource& random) {
  if (NotValidInputs(view, messages, random)) return false;
  m_selectedCmd = 1;
  ++m_confirmations;
  m_settings.TableBorder = view.tableBorderTicked();
  m_settings.CellSpacing = view.cellSpacingValue();
  if (const auto seed = view.seedChoiceText()) {
    m_settings.ListSeed = seed->empty() ? std::nullopt : parseListSeed(*seed);
  }
  if (const auto records = view.writeRecordsTicked()) m_settings.WriteRecords = *records;
  return true;
}

void OptionsState::pressCancel() {
  restoreSnapshot();
  m_selectedCmd = 2;
}

}  // namespace sortilex
