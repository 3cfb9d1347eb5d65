// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/undo_stack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace sw7240 {
namespace {

// An owner that changes three things and undoes them as the terminal does, failing after
// `failAfter` changes when asked to.
struct Owner {
  Owner(std::string& log, int failAfter) {
    for (int i = 1; i <= 3; ++i) {
      if (i > failAfter) throw std::runtime_error("cannot take the terminal");
      log += "do" + std::to_string(i) + " ";
      undo.Push([&log, i] { log += "undo" + std::to_string(i) + " "; });
    }
  }
  UndoStack undo;
};

TEST(UndoStackTest, UndoesInReverseOnceWhenTheOwnerGoes) {
  std::string log;
  { Owner owner(log, 3); }
  EXPECT_EQ(log, "do1 do2 do3 undo3 undo2 undo1 ");

  // Undone early, nothing is undone again at the end.
  log.clear();
  {
    Owner owner(log, 3);
    owner.undo.UndoAll();
    log += "| ";
    owner.undo.UndoAll();
  }
  EXPECT_EQ(log, "do1 do2 do3 undo3 undo2 undo1 | ");
}

// A failure half-way through the owner's making leaves nothing changed.
TEST(UndoStackTest, AFailureHalfWayUndoesWhatWasDone) {
  std::string log;
  EXPECT_THROW(Owner(log, 2), std::runtime_error);
  EXPECT_EQ(log, "do1 do2 undo2 undo1 ");
}

// An undo that has to be undone itself (it changed something again) runs next.
TEST(UndoStackTest, AnUndoPushedWhileUndoingRunsToo) {
  std::string log;
  {
    UndoStack undo;
    undo.Push([&log] { log += "first "; });
    undo.Push([&log, &undo] {
      log += "second ";
      undo.Push([&log] { log += "second's own "; });
    });
  }
  EXPECT_EQ(log, "second second's own first ");
}

}  // namespace
}  // namespace sw7240
