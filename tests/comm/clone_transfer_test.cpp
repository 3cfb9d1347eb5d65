// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/clone_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/definition_data.h"
#include "comm/clone_frames.h"
#include "comm/simulated_line.h"
#include "comm/transfer_terminal.h"
#include "support/fakes.h"

namespace sw7240 {
namespace {

using test::FakeClock;
using test::LineScript;
using test::SimulatedPorts;

MemoryImage MappedImage() {
  MemoryImage image;
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, image);
  return image;
}

MemoryImage PatternImage(int seed) {
  MemoryImage image = MappedImage();
  for (int a = 0; a < image.Size(); ++a) image.WriteByte(a, (a * 7 + seed) & 0xFF);
  return image;
}

// The first radio address at which two images differ, or -1: short failure messages.
int FirstDifference(const MemoryImage& a, const MemoryImage& b) {
  for (int i = 0; i < std::max(a.Size(), b.Size()); ++i) {
    if (i >= a.Size() || i >= b.Size() ||
        a.Raw()[static_cast<size_t>(i)] != b.Raw()[static_cast<size_t>(i)]) {
      return i + a.ImageBase() + 1;
    }
  }
  return -1;
}

Bytes Hex(const std::string& text) { return HexDecode(text).value(); }

std::vector<std::string> Progress(const std::string& what) {
  std::vector<std::string> texts;
  for (int k = 1; k <= 29; ++k) {
    texts.push_back(what + std::string(static_cast<size_t>(k), 'o') +
                    std::string(static_cast<size_t>(29 - k), '.'));
  }
  return texts;
}

class CloneTransferTest : public ::testing::Test {
 protected:
  CloneTransferTest() : state(Platform{}), radio(PatternImage(3), {}), ports(radio, clock) {
    state.platform.terminal = &terminal;
    state.platform.clock = &clock;
    state.platform.serial = &ports;
    state.image = PatternImage(100);
    before = state.image;
  }

  void UseRadio(RadioFaults faults, MemoryImage memory = PatternImage(3)) {
    radio = RadioSimulator(std::move(memory), faults);
  }
  int Run(int mode, int port = 1) {
    const int64_t start = clock.MonotonicMilliseconds();
    const int result = CloneTransfer(state, mode, "1428", "0001", port, 4800);
    elapsedMs = clock.MonotonicMilliseconds() - start;
    return result;
  }

  test::TransferTerminal terminal;
  FakeClock clock;
  ProgramState state;
  RadioSimulator radio;
  SimulatedPorts ports;
  MemoryImage before;
  int64_t elapsedMs = 0;
};

TEST_F(CloneTransferTest, CloneInTakesTheRadioMemoryAndShowsABlockAtATime) {
  EXPECT_EQ(Run(kCloneIn, 2), 0);
  EXPECT_EQ(state.lastError, 0);
  EXPECT_EQ(FirstDifference(state.image, radio.Memory()), -1);
  EXPECT_EQ(ports.openedPort, 2);
  EXPECT_EQ(ports.openedSpeed, 4800);
  EXPECT_EQ(ports.sent, Hex("FEFEEEEFE214280001FD")) << "nothing but the request is sent";
  EXPECT_EQ(terminal.shown, Progress("Receiving "));
}

TEST_F(CloneTransferTest, CloneOutSendsEveryBlockAfterTheEchoOfTheOneBefore) {
  UseRadio({}, MappedImage());
  Bytes expected = Hex("FEFEEEEFE314280001FD");
  for (const Block& b : state.image.Blocks()) {
    expected += DataFrame(kRadioAddress, kProgramAddress, b.address,
                          state.image.ReadBytes(b.address, b.length));
  }
  expected += Hex("FEFEEEEFE5FD");

  struct Case {
    const char* name;
    LineScript script;
  };
  Case cases[] = {{"port takes all", {}}, {"short writes and a full port", {}}};
  cases[1].script.writeLimit = 7;
  cases[1].script.refuseEveryOtherWrite = true;
  for (const Case& c : cases) {
    UseRadio({}, MappedImage());
    ports.script = c.script;
    ports.sent.clear();
    terminal.shown.clear();
    EXPECT_EQ(Run(kCloneOut), 0) << c.name;
    EXPECT_EQ(ports.sent, expected) << c.name;
    EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1) << c.name;
    EXPECT_EQ(radio.ClonesStored(), 1) << c.name;
    EXPECT_EQ(terminal.shown, Progress("Sending ")) << c.name;
    EXPECT_EQ(FirstDifference(state.image, before), -1) << c.name;
  }

  // An echoing line with no radio behind it is all a Clone Out needs.
  UseRadio({.silent = true});
  ports.script = {};
  ports.sent.clear();
  EXPECT_EQ(Run(kCloneOut), 0);
  EXPECT_EQ(ports.sent, expected);
}

// The command line's bar listens instead of the status line: block n of 29, the bytes so
// far and the time on the transfer's clock, in both directions; the status line stays as it was.
TEST_F(CloneTransferTest, ProgressGoesToTheListener) {
  for (const int mode : {kCloneIn, kCloneOut}) {
    UseRadio({}, mode == kCloneIn ? PatternImage(3) : MappedImage());
    terminal.shown.clear();
    std::vector<CloneProgress> told;
    const int64_t start = clock.MonotonicMilliseconds();
    EXPECT_EQ(RunCloneTransfer(state, mode, "1428", "0001", 1, 4800, CloneTiming{},
                               [&](const CloneProgress& p) { told.push_back(p); }),
              0);
    ASSERT_EQ(told.size(), 29u) << mode;
    int64_t previousMs = 0;
    for (int n = 1; n <= 29; ++n) {
      const CloneProgress& p = told[static_cast<size_t>(n - 1)];
      EXPECT_EQ(p.mode, mode);
      EXPECT_EQ(p.block, n);
      EXPECT_EQ(p.blockCount, 29);
      EXPECT_EQ(p.bytes, 16 * n);
      EXPECT_GE(p.elapsedMs, previousMs);
      previousMs = p.elapsedMs;
    }
    EXPECT_GT(told.back().elapsedMs, 0) << "the line takes time";
    EXPECT_LE(told.back().elapsedMs, clock.MonotonicMilliseconds() - start);
    for (const std::string& line : terminal.shown) {
      EXPECT_EQ(line.find("o."), std::string::npos) << line;
    }
  }
}

TEST_F(CloneTransferTest, EveryFailedCloneInLeavesTheImageAsItWas) {
  struct Case {
    const char* name;
    RadioFaults faults;
    LineScript script;
    int openError = 0;
    bool timesOut = false;
  };
  Case cases[] = {
      {"no echo", {.noEcho = true}, {}, 0, true},
      {"silent radio", {.silent = true}, {}, 0, true},
      {"bad checksum in block 5", {.badChecksumBlock = 5}, {}},
      {"frame cut short in block 3", {.cutShortBlock = 3}, {}, 0, true},
      {"hang-up after block 10", {.hangUpAfterBlock = 10}, {}},
      {"port cannot be opened", {}, {}, 68},
      {"request cannot be written", {}, {}},
      {"write fails mid-way", {}, {}},
  };
  cases[6].script.failWriteNumber = 1;
  cases[7].script.writeLimit = 4;
  cases[7].script.failWriteNumber = 2;
  for (const Case& c : cases) {
    UseRadio(c.faults);
    ports.script = c.script;
    ports.openError = c.openError;
    state.lastError = 5;
    EXPECT_EQ(Run(kCloneIn), 77) << c.name;
    EXPECT_EQ(state.lastError, 77) << c.name;
    EXPECT_EQ(FirstDifference(state.image, before), -1) << c.name;
    if (c.timesOut) {
      EXPECT_GT(elapsedMs, 2000) << c.name;
      EXPECT_LT(elapsedMs, 2100) << c.name;
    } else {
      EXPECT_LT(elapsedMs, 2000) << c.name << ": failed at once";
    }
  }
}

TEST_F(CloneTransferTest, CloneOutFailures) {
  struct Case {
    const char* name;
    RadioFaults faults;
    size_t sentFrames;  // frames written before the failure
  };
  const Case cases[] = {
      {"no echo: only the request goes out", {.noEcho = true}, 1},
      {"hang-up after block 10", {.hangUpAfterBlock = 10}, 12},
  };
  for (const Case& c : cases) {
    UseRadio(c.faults, MappedImage());
    ports.sent.clear();
    EXPECT_EQ(Run(kCloneOut), 77) << c.name;
    EXPECT_EQ(static_cast<size_t>(std::count(ports.sent.begin(), ports.sent.end(), '\xFD')),
              c.sentFrames)
        << c.name;
  }
}

TEST_F(CloneTransferTest, NoisyLinesStillClone) {
  UseRadio({.garbageBetweenFrames = true});
  ports.script.injected = Hex("FEFEEFEEE4FD0102");  // stale bytes from before the request
  EXPECT_EQ(Run(kCloneIn), 0);
  EXPECT_EQ(FirstDifference(state.image, radio.Memory()), -1);
}

TEST_F(CloneTransferTest, EscEndsACloneInButNotACloneOut) {
  ports.script.afterRead = [&](size_t total) {
    if (total >= 500 && terminal.KeysLeft() == 0 && terminal.shown.size() < 20)
      terminal.Type("\x1B");
  };
  EXPECT_EQ(Run(kCloneIn), 1);
  EXPECT_EQ(state.lastError, 1);
  EXPECT_EQ(FirstDifference(state.image, before), -1);
  EXPECT_LT(terminal.shown.size(), 29u);

  ports.script.afterRead = [&](size_t total) {
    if (total >= 300 && total < 700) terminal.Type("\x1B");
  };
  UseRadio({}, MappedImage());
  EXPECT_EQ(Run(kCloneOut), 0);
  EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1);
  EXPECT_EQ(terminal.KeysLeft(), 0u) << "keys are read and ignored";
}

// Ctrl+C, a termination signal or a terminal gone: a Clone In ends the program at once, a
// Clone Out is finished first and leaves the end to its caller.
TEST_F(CloneTransferTest, AnEndAskedForEndsACloneInAtOnceAndFinishesACloneOut) {
  struct Case {
    const char* what;
    std::optional<std::string> key;  // typed, or else:
    int status;                      // the end the terminal throws
  };
  const Case cases[] = {{"Ctrl+C", "\x03", 0},
                        {"SIGTERM", std::nullopt, 143},
                        {"the terminal gone", std::nullopt, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int readsWhenAsked = -1;
    auto askToEnd = [&](size_t total) {
      if (total < 500 || terminal.shown.empty() || !terminal.shown.back().ends_with(".") ||
          terminal.shown.back().starts_with("Clone Out")) {
        return;
      }
      if (readsWhenAsked >= 0) return;
      readsWhenAsked = terminal.reads;
      if (c.key) {
        terminal.Type(*c.key);
      } else {
        terminal.endWith = c.status;
      }
    };
    UseRadio({});
    state.image = before;
    terminal = test::TransferTerminal();
    ports.script.afterRead = askToEnd;
    try {
      Run(kCloneIn);
      ADD_FAILURE() << "the Clone In went on";
    } catch (const EndProgram& end) {
      EXPECT_EQ(end.status, c.status);
    }
    EXPECT_EQ(FirstDifference(state.image, before), -1);
    EXPECT_FALSE(state.pendingEnd.has_value());

    UseRadio({}, MappedImage());
    terminal = test::TransferTerminal();
    readsWhenAsked = -1;
    ports.script.afterRead = askToEnd;
    EXPECT_EQ(Run(kCloneOut), 0);
    EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1);
    EXPECT_EQ(radio.ClonesStored(), 1);
    EXPECT_EQ(state.pendingEnd, c.status);
    EXPECT_EQ(terminal.shown.back(), "Clone Out finishing " + std::string(29, 'o'));
    EXPECT_EQ(terminal.reads, readsWhenAsked + 1) << "no key is read once the end is asked for";
    state.pendingEnd.reset();
  }
}

// Streams the radio could send, answering the Clone In request after its echo.
TEST_F(CloneTransferTest, CloneInByteStreams) {
  const MemoryImage radioMemory = PatternImage(3);
  auto block = [&](int k, bool lower = false) {
    const Block& b = radioMemory.Blocks()[static_cast<size_t>(k - 1)];
    Bytes frame = DataFrame(kProgramAddress, kRadioAddress, b.address,
                            radioMemory.ReadBytes(b.address, b.length));
    if (lower) {
      for (char& c : frame) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return frame;
  };
  const Bytes end = Hex("FEFEEFEEE5FD");
  struct Case {
    const char* name;
    Bytes answer;
    bool echo;
    int result;
    int blocksTaken;  // blocks of the radio in the image afterwards
  };
  const Case cases[] = {
      {"end after three blocks", block(1) + block(2) + block(3) + end, true, 0, 3},
      {"lower-case digits", block(1, true) + block(2) + end, true, 0, 2},
      {"end at once", end, true, 0, 0},
      {"a block out of order", block(2), true, 77, 0},
      {"data before the echo", block(1), false, 77, 0},
      {"echo that differs", Hex("FEFEEEEFE214280002FD"), false, 77, 0},
      {"end frame with a byte more", block(1) + Hex("FEFEEFEEE500FD"), true, 77, 0},
      {"unknown command", Hex("FEFEEFEEE0FD"), true, 77, 0},
      {"odd digits though the sum matches", block(1).substr(0, 45) + "0" + Hex("FD"), true, 77, 0},
      {"a thirtieth block",
       [&] {
         Bytes all;
         for (int k = 1; k <= 29; ++k) all += block(k);
         return all + block(29) + end;
       }(),
       true, 77, 0},
  };
  for (const Case& c : cases) {
    state.image = before;
    ports.script = {};
    ports.script.answer = c.answer;
    ports.script.echo = c.echo;
    EXPECT_EQ(Run(kCloneIn), c.result) << c.name;
    MemoryImage expected = before;
    for (int k = 1; k <= c.blocksTaken; ++k) {
      const Block& b = expected.Blocks()[static_cast<size_t>(k - 1)];
      expected.WriteBytes(b.address, radioMemory.ReadBytes(b.address, b.length));
    }
    EXPECT_EQ(FirstDifference(state.image, expected), -1) << c.name;
  }
}

TEST_F(CloneTransferTest, WithoutSerialPortsEveryTransferFails) {
  state.platform.serial = nullptr;
  EXPECT_EQ(Run(kCloneIn), 77);
  EXPECT_EQ(Run(kCloneOut), 77);
  EXPECT_EQ(FirstDifference(state.image, before), -1);
}

}  // namespace
}  // namespace sw7240
