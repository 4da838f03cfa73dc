// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "options/OptionsState.h"
#include "tests/support/RecordingMessages.h"

namespace sortilex::testing {

// Stands in for the options dialog in validation tests. The getters return public fields that a
// test sets beforehand, while tab and focus requests become text lines in an EventLog. The view
// borrows that log by pointer, so the log must outlive it. RecordingMessages can write to the same
// log, which puts messages, tab changes and focus moves into one sequence to compare.
inline std::string tabEvent(OptionsTab tab) {
  switch (tab) {
    case OptionsTab::Blocks:
      return "tab:Blocks";
    case OptionsTab::Code:
      return "tab:Code";
    case OptionsTab::Format:
      return "tab:Format";
    case OptionsTab::Statistics:
      return "tab:Statistics";
    case OptionsTab::Seed:
      return "tab:Seed";
    case OptionsTab::Strata:
      return "tab:Strata";
  }
  // A tab without a case above still leaves an entry, so the request shows up in the log.
  return "tab:?";
}

inline std::string focusEvent(OptionsControl control) {
  switch (control) {
    case OptionsControl::EqBlockSizeTxt:
      return "focus:EqBlockSizeTxt";
    case OptionsControl::UnEqBlockSizeTxt:
      return "focus:UnEqBlockSizeTxt";
    case OptionsControl::BlkOptRandomBlockSize:
      return "focus:BlkOptRandomBlockSize";
    case OptionsControl::txtLevel:
      return "focus:txtLevel";
    case OptionsControl::txtSeed:
      return "focus:txtSeed";
  }
  return "focus:?";
}

/// The dialog window as the validation sees it: scripted values; tab and focus requests go to
/// the event log when one is given.
class FakeOptionsView : public OptionsView {
 public:
  FakeOptionsView() = default;
  explicit FakeOptionsView(EventLog& log) : m_log(&log) {}
  // Leaves m_log null, so tab and focus requests are dropped; levelText replaces the "0.05"
  // default.
  explicit FakeOptionsView(std::string levelText) : level(std::move(levelText)) {}

  void selectTab(OptionsTab tab) override {
    if (m_log) m_log->push_back(tabEvent(tab));
  }
  void focusControl(OptionsControl control) override {
    if (m_log) m_log->push_back(focusEvent(control));
  }
  std::string levelText() const override { return level; }
  bool tableBorderTicked() const override { return tableBorder; }
  int16_t cellSpacingValue() const override { return cellSpacing; }
  std::optional<std::string> seedChoiceText() const override { return seed; }
  std::optional<bool> writeRecordsTicked() const override { return records; }

  std::string level = "0.05";
  bool tableBorder = false;
  int16_t cellSpacing = 1;
  // Starts as nullopt, which is distinct from a present but empty text.
  std::optional<std::string> seed;
  std::optional<bool> records;

 private:
  EventLog* m_log = nullptr;
};

}  // namespace sortilex::testing
