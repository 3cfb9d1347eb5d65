#include "platform/command_shell.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

// Starting a real interpreter in a directory is covered by the Dos command's tests.
TEST(CommandShell, AnInterpreterThatCannotStartJustReturns) {
  MakeCommandShell("/nonexistent/sw7240-shell")->Run("/");
  SUCCEED();
}

}  // namespace
}  // namespace sw7240
