#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/BlockWalk.h"
#include "engine/Clock.h"
#include "engine/MessageSink.h"

namespace sortilex::testing {

/// Records every message instead of showing it.
class RecordingMessages : public MessageSink {
 public:
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    texts.push_back(text);
    captions.push_back(caption);
    icons.push_back(icon);
  }
  std::vector<std::string> texts;
  std::vector<std::string> captions;
  std::vector<MessageIcon> icons;
};

/// A fixed reading that counts how often it is read, i.e. how often the stream is reseeded.
class CountingClock : public Clock {
 public:
  float secondsSinceMidnight() override {
    ++reads;
    return 43200.5f;
  }
  int reads = 0;
};

/// Writes the walk's events as one line each: "start 1", "cell 2 S4:A", "blank 3", "row",
/// "end 1 last".
class RecordingListing : public ListingSink {
 public:
  void blockStart(int blockNumber) override { add("start " + std::to_string(blockNumber)); }
  void cell(int column, std::string_view code, std::string_view groupName) override {
    add("cell " + std::to_string(column) + " " + std::string(code) + ":" + std::string(groupName));
  }
  void blankCell(int column) override { add("blank " + std::to_string(column)); }
  void newRow() override { add("row"); }
  void blockEnd(int blockNumber, bool lastBlock) override {
    add("end " + std::to_string(blockNumber) + (lastBlock ? " last" : ""));
  }
  std::vector<std::string> events;

 private:
  void add(std::string event) { events.push_back(std::move(event)); }
};

}  // namespace sortilex::testing
