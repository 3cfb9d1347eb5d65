// SPDX-License-Identifier: GPL-3.0-or-later
// How to undo each change made to something shared (a terminal mode, a signal handler, a
// port setting): every change pushes its undo as it is made, and the undos run in reverse
// order when the owner goes away, so a failure half-way leaves nothing changed.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace sw7240 {

class UndoStack {
 public:
  UndoStack() = default;
  UndoStack(const UndoStack&) = delete;
  UndoStack& operator=(const UndoStack&) = delete;
  ~UndoStack() { UndoAll(); }

  void Push(std::function<void()> undo) { undos_.push_back(std::move(undo)); }
  // Runs every undo, the last pushed first, and forgets them. An undo must not throw.
  void UndoAll() {
    while (!undos_.empty()) {
      std::function<void()> undo = std::move(undos_.back());
      undos_.pop_back();
      undo();
    }
  }

 private:
  std::vector<std::function<void()>> undos_;
};

}  // namespace sw7240
