// SPDX-License-Identifier: GPL-3.0-or-later
// A terminal for watching a clone transfer: records the status line at every Present and
// hands out keys typed meanwhile (by the test, or by onPresent once something is shown), or
// ends the program from its key read as a signal or a terminal gone does.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace sw7240::test {

class TransferTerminal final : public Terminal {
 public:
  void Type(std::string key) { keys_.push_back(std::move(key)); }
  void Present(const VirtualScreen& screen) override {
    std::string row = screen.RowText(25, 1, 50);  // the product string starts further right
    row.erase(row.find_last_not_of(' ') + 1);
    if (shown.empty() || shown.back() != row) shown.push_back(row);
    if (onPresent) onPresent(row);
  }
  std::optional<std::string> ReadKey(int) override {
    ++reads;
    if (endWith) throw EndProgram{*endWith};
    if (keys_.empty()) return std::nullopt;
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool SupportsColor() const override { return true; }
  void StopJob() override {
    ++stops;
    if (onStop) onStop();
  }
  size_t KeysLeft() const { return keys_.size(); }

  std::vector<std::string> shown;  // status lines in the order they were first shown
  std::function<void(const std::string& statusLine)> onPresent;
  std::optional<int> endWith;  // the next key read throws EndProgram with this status
  int reads = 0;
  int stops = 0;  // StopJob calls
  std::function<void()> onStop;

 private:
  std::deque<std::string> keys_;
};

}  // namespace sw7240::test
