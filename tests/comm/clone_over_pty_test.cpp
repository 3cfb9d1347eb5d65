// SPDX-License-Identifier: GPL-3.0-or-later
// The clone transfer through the real serial layer against the radio simulator tool on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/definition_data.h"
#include "comm/clone_frames.h"
#include "comm/clone_transfer.h"
#include "comm/simulator_process.h"
#include "comm/transfer_terminal.h"
#include "files/clone_file.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace sw7240 {
namespace {

// Runs whole transfers between this process and a simulator started as a child process, and judges
// them by the memory on both sides. The fixture passes the simulator's device name to the serial
// layer, runs CloneTransfer and returns its result: 0 for a finished transfer, 1 for one ended
// with Esc, 77 for a clone error. The program state lasts for a whole test, so the image left by
// one run is what the next one starts with.
std::string SimulatorPath() { return std::string(SW7240_TOOLS_DIR) + "/radio_sim"; }

MemoryImage PatternImage(int seed) {
  MemoryImage image;
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, image);
  // As 5 is odd, 256 addresses in a row get 256 different values, and images with the seeds 1, 2
  // and 9 differ from each other at every address. Address 51 holds 0 with seed 1 and 8 with seed
  // 9.
  for (int a = 0; a < image.Size(); ++a) image.WriteByte(a, (a * 5 + seed) & 0xFF);
  return image;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that could not be opened gives an empty text here, which then fails the comparison in
  // the test.
  s << in.rdbuf();
  return s.str();
}

class CloneOverPtyTest : public ::testing::Test {
 protected:
  // The state holds bare pointers to the terminal and the clock; both are declared before it and
  // so outlive it.
  CloneOverPtyTest() : state(Platform{}) {
    state.platform.terminal = &terminal;
    state.platform.clock = &clock;
    state.image = PatternImage(9);
    dir = testing::TempDir();
  }
  // A short frame time-out: the one real wait is a line that stays silent.
  int Run(const test::SimulatorProcess& sim, CloneMode mode) {
    const std::string device = sim.device();
    // Stands in for the environment: one variable names the device and any other is unset. The
    // lambda keeps its own copy of the name, because the pointer it returns must stay valid after
    // the call.
    SystemSerialPorts ports([device](const char* name) -> const char* {
      return std::string(name) == "SW7240_COM1" ? device.c_str() : nullptr;
    });
    state.platform.serial = &ports;
    CloneTiming timing;
    timing.frameTimeoutMs = 300;
    const int result = CloneTransfer(state, mode, timing);
    // ports ends with this function, so the state must not keep its address.
    state.platform.serial = nullptr;
    return result;
  }
  std::string TempPath(const std::string& name) {
    // The process id keeps test runs at the same time from using each other's files.
    return dir + "/" + name + std::to_string(getpid()) + ".qlx";
  }

  test::TransferTerminal terminal;
  SystemClock clock;
  ProgramState state;
  std::string dir;
};

TEST_F(CloneOverPtyTest, CloneInThenCloneOutMoveTheMemoryByteForByte) {
  const MemoryImage radioMemory = PatternImage(1);
  const std::string load = TempPath("load");
  const std::string save = TempPath("save");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // simulator loads it.
  std::ofstream(load, std::ios::binary) << CloneFileText(radioMemory, "14280001");

  test::SimulatorProcess sim(SimulatorPath(), {"--speed", "0", "--load", load, "--save", save});
  ASSERT_FALSE(sim.device().empty());
  EXPECT_EQ(Run(sim, CloneMode::kIn), 0);
  EXPECT_EQ(state.image.Raw(), radioMemory.Raw());

  const MemoryImage edited = PatternImage(2);
  state.image = edited;
  EXPECT_EQ(Run(sim, CloneMode::kOut), 0);
  // The simulator is ended before its file is read, so that nothing can still be writing to it.
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(ReadAll(save), CloneFileText(edited, "14280001"));
  std::remove(load.c_str());
  std::remove(save.c_str());
}

TEST_F(CloneOverPtyTest, FaultsOfTheLineEndWithCloneError) {
  struct Case {
    std::vector<std::string> args;
    CloneMode mode;
  };
  const Case cases[] = {
      {{"--speed", "0", "--bad-checksum", "3"}, CloneMode::kIn},
      {{"--speed", "0", "--hang-up-after", "5"}, CloneMode::kIn},
      {{"--speed", "0", "--hang-up-after", "5"}, CloneMode::kOut},
      {{"--no-echo"}, CloneMode::kOut},  // the one real time-out
  };
  for (const Case& c : cases) {
    const MemoryImage before = state.image;
    // The faults are set by arguments at the start, so each case needs a simulator of its own.
    test::SimulatorProcess sim(SimulatorPath(), c.args);
    ASSERT_FALSE(sim.device().empty());
    EXPECT_EQ(Run(sim, c.mode), 77) << c.args[c.args.size() - 2] << " " << c.args.back();
    EXPECT_EQ(state.image.Raw(), before.Raw());
  }
}

TEST_F(CloneOverPtyTest, EscAndAPortInUse) {
  test::SimulatorProcess sim(SimulatorPath(), {"--speed", "0", "--garbage"});
  ASSERT_FALSE(sim.device().empty());
  const MemoryImage before = state.image;
  terminal.onPresent = [&](const std::string& status) {
    // Matches the text with exactly three blocks done, as a dot follows the third o. The Esc thus
    // falls in the middle of the transfer.
    if (status.rfind("Receiving ooo.", 0) == 0) terminal.Type("\x1B");
  };
  EXPECT_EQ(Run(sim, CloneMode::kIn), 1);
  EXPECT_EQ(state.image.Raw(), before.Raw());
  // Without this the last run below would be ended by Esc as well.
  terminal.onPresent = nullptr;

  {
    // Holds the device open until the closing brace, so the transfer inside the braces finds it
    // taken.
    LineOpen other = OpenSerialDevice(sim.device(), 4800);
    ASSERT_TRUE(other.line) << other.reason;
    EXPECT_EQ(Run(sim, CloneMode::kIn), 77);
  }
  EXPECT_EQ(Run(sim, CloneMode::kIn), 0) << "the port is free again, the noise is ignored";
  // 464 bytes are 29 blocks of 16.
  EXPECT_EQ(state.image.Raw(), std::string(464, '\0')) << "the simulator starts all zeros";
}

}  // namespace
}  // namespace sw7240
