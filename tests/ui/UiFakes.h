#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uibase/PlatformServices.h"

namespace sortilex::testing {

/// Records every message instead of showing a box.
class FakeMessages : public MessageService {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    shown.push_back({text, caption, icon});
    // Runs after the message is stored, so a callback already finds it as the last entry.
    if (onShow) onShow(text);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& s : shown) out.push_back(s.text);
    return out;
  }
  std::vector<Shown> shown;
  std::function<void(const std::string&)> onShow;
};

/// Answers file dialogs from a script: each entry is a path, or nullopt for Cancel. Records the
/// dialog state seen at every use.
class FakeFileDialogs : public FileDialogService {
 public:
  struct Use {
    bool save;
    FileDialogState state;
  };
  std::optional<std::string> showOpen(FileDialogState& state, QWidget*) override {
    return answer(state, false);
  }
  std::optional<std::string> showSave(FileDialogState& state, QWidget*) override {
    return answer(state, true);
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<Use> uses;

 private:
  std::optional<std::string> answer(FileDialogState& state, bool save) {
    // Recorded before the answer is written into the state, so a use shows what the caller passed
    // in.
    uses.push_back({save, state});
    // A dialog with no scripted answer left behaves as if cancelled.
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    // Cancel leaves the caller's file name as it was.
    if (a) state.fileName = *a;
    return a;
  }
};

class FakeShell : public ShellService {
 public:
  void OpenInBrowser(const std::string& path, QWidget*) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

class FakeClipboard : public ClipboardService {
 public:
  bool CopyToClipboard(const std::string& text) override {
    // A failed copy records nothing, so the list holds successful copies only.
    if (!succeed) return false;
    copied.push_back(text);
    return true;
  }
  bool confirmExit(QWidget*) override {
    // Counted whether or not the exit is then allowed.
    ++exitAsks;
    return allowExit;
  }
  bool succeed = true;
  bool allowExit = true;
  int exitAsks = 0;
  std::vector<std::string> copied;
};

class FakeSysInfo : public SysInfoService {
 public:
  void StartSysInfo() override { ++starts; }
  int starts = 0;
};

}  // namespace sortilex::testing
