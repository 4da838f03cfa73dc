#pragma once

#include <string>
#include <vector>

#include "engine/MessageSink.h"
#include "options/OptionsState.h"

namespace sortilex::testing {

/// One record of what the user would see, in order: messages, tab selections and focus moves.
using EventLog = std::vector<std::string>;

inline std::string messageEvent(const std::string& text) { return "msg:" + text; }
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
  }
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
  }
  return "focus:?";
}

/// Records every message into the shared log instead of showing a box.
class RecordingMessages : public MessageSink {
 public:
  explicit RecordingMessages(EventLog& log) : m_log(log) {}
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    m_log.push_back(messageEvent(text));
    captions.push_back(caption);
    icons.push_back(icon);
  }
  std::vector<std::string> captions;
  std::vector<MessageIcon> icons;

 private:
  EventLog& m_log;
};

/// The dialog window as the validation sees it: scripted values, recorded requests.
class FakeOptionsView : public OptionsView {
 public:
  explicit FakeOptionsView(EventLog& log) : m_log(log) {}
  void selectTab(OptionsTab tab) override { m_log.push_back(tabEvent(tab)); }
  void focusControl(OptionsControl control) override { m_log.push_back(focusEvent(control)); }
  std::string levelText() const override { return level; }
  bool tableBorderTicked() const override { return tableBorder; }
  int16_t cellSpacingValue() const override { return cellSpacing; }

  std::string level = "0.05";
  bool tableBorder = false;
  int16_t cellSpacing = 1;

 private:
  EventLog& m_log;
};

}  // namespace sortilex::testing
