// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/read_key.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "platform/terminal.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

// Keys typed while the program was busy (start-up, a load, a transfer) are lost, except a
// Ctrl+C among them, which still ends the program.
TEST(TypedAheadTest, OnlyCtrlCSurvivesTheDiscard) {
  test::Harness h;
  h.terminal.TypeAhead("x");
  h.terminal.TypeAhead(std::string(KeyEsc));
  h.terminal.Script({"k"});
  EXPECT_EQ(ReadKey(h.state), "k");

  h.terminal.TypeAhead("x");
  h.terminal.TypeAhead(std::string(KeyCtrlC));
  h.terminal.TypeAhead("y");
  h.terminal.Script({"k"});
  EXPECT_THROW(ReadKey(h.state), EndProgram);
  EXPECT_EQ(h.terminal.KeysLeft(), 1u);
}

}  // namespace
}  // namespace sw7240
