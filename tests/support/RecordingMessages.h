// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/MessageSink.h"

namespace sortilex::testing {

/// One record of what the user would see, in order: messages, tab selections and focus moves.
using EventLog = std::vector<std::string>;

inline std::string messageEvent(const std::string& text) { return "msg:" + text; }

/// Records every message instead of showing it; optionally into a shared event log too.
class RecordingMessages : public MessageSink {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };

  RecordingMessages() = default;
  explicit RecordingMessages(EventLog& log) : m_log(&log) {}

  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    shown.push_back({text, caption, icon});
    if (m_log) m_log->push_back(messageEvent(text));
    if (onShow) onShow(text);
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Shown& s : shown) out.push_back(s.text);
    return out;
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const Shown& s : shown) out.push_back(s.caption);
    return out;
  }
  std::vector<MessageIcon> icons() const {
    std::vector<MessageIcon> out;
    for (const Shown& s : shown) out.push_back(s.icon);
    return out;
  }

  std::vector<Shown> shown;
  /// Runs at every message, e.g. to answer a message box that a test waits for.
  std::function<void(const std::string&)> onShow;

 private:
  EventLog* m_log = nullptr;
};

}  // namespace sortilex::testing
