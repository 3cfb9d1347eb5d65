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

// Tests the clone transfer against a radio simulated in the same process, with time taken from a
// fake clock. Run goes through CloneTransfer with program state, terminal and port, as the screen
// does; RunEngine calls RunClone directly and gets the reason for a failure as text. Both work on
// the fixture's radio, clock and line script, so a test sets these up first and puts in a new
// radio before a run that needs a fresh one. The results are then read from the images, the bytes
// sent and the texts shown.
MemoryImage MappedImage() {
  MemoryImage image;
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, image);
  return image;
}

MemoryImage PatternImage(int seed) {
  MemoryImage image = MappedImage();
  // The seeds used here, 3 for the radio and 100 for the program, give different bytes at every
  // address, so a block that was not copied shows up. Address 40 holds 27 with seed 3 and 124 with
  // seed 100.
  for (int a = 0; a < image.Size(); ++a) image.WriteByte(a, (a * 7 + seed) & 0xFF);
  return image;
}

// The first radio address at which two images differ, or -1: short failure messages.
int FirstDifference(const MemoryImage& a, const MemoryImage& b) {
  // Runs to the end of the longer image, so a difference in size counts as a difference too.
  for (int i = 0; i < std::max(a.Size(), b.Size()); ++i) {
    // The size tests must come first: past the end of the shorter image they decide before Raw()
    // is indexed.
    if (i >= a.Size() || i >= b.Size() ||
        a.Raw()[static_cast<size_t>(i)] != b.Raw()[static_cast<size_t>(i)]) {
      return i + a.ImageBase() + 1;
    }
  }
  return -1;
}

Bytes Hex(const std::string& text) { return HexDecode(text).value(); }

// The texts a complete transfer shows, one for each block: the third is the label, three o and 26
// dots. Comparing the whole list also catches a text that is missing, repeated or out of order.
std::vector<std::string> Progress(const std::string& what) {
  std::vector<std::string> texts;
  for (int k = 1; k <= 29; ++k) {
    texts.push_back(what + std::string(static_cast<size_t>(k), 'o') +
                    std::string(static_cast<size_t>(29 - k), '.'));
  }
  return texts;
}

// Holds both ends of the transfer. The order of the members matters: ports is built from radio and
// clock, so it must be declared after them.
class CloneTransferTest : public ::testing::Test {
 protected:
  CloneTransferTest() : state(Platform{}), radio(PatternImage(3), {}), ports(radio, clock) {
    state.platform.terminal = &terminal;
    state.platform.clock = &clock;
    state.platform.serial = &ports;
    state.image = PatternImage(100);
    // The copy that tests compare with after a transfer that must leave the program's image alone.
    before = state.image;
  }

  // Assigns to the same member instead of making another object, since ports goes on working with
  // that one. The count of stored clones starts again with the new simulator.
  void UseRadio(RadioFaults faults, MemoryImage memory = PatternImage(3)) {
    radio = RadioSimulator(std::move(memory), faults);
  }
  // The time is measured on the fake clock, so a time-out of two seconds does not hold up the
  // tests.
  int Run(CloneMode mode, int port = 1) {
    const int64_t start = clock.MonotonicMilliseconds();
    state.serialPortNumber = port;
    const int result = CloneTransfer(state, mode);
    elapsedMs = clock.MonotonicMilliseconds() - start;
    return result;
  }
  // The engine alone on a simulated line, as a fleet's thread runs it.
  CloneResult RunEngine(CloneMode mode, MemoryImage& image, CancelToken& cancel,
                        const CloneProgressListener& progress = {}) {
    std::string sent;
    // This line has its own record of sent bytes, so ports.sent does not see what the engine
    // sends. The script, however, is the one that Run uses.
    test::SimulatedLine line(radio, clock, ports.script, sent);
    CloneJob job;
    job.mode = mode;
    const int64_t start = clock.MonotonicMilliseconds();
    const CloneResult result = RunClone(job, line, clock, image, cancel, progress);
    elapsedMs = clock.MonotonicMilliseconds() - start;
    // Copied out because the line ends with this function.
    receives = line.receives;
    return result;
  }

  test::TransferTerminal terminal;
  FakeClock clock;
  ProgramState state;
  RadioSimulator radio;
  SimulatedPorts ports;
  MemoryImage before;
  // Set by the last Run or RunEngine, whichever came later.
  int64_t elapsedMs = 0;
  // Set by RunEngine alone; Run leaves the old value in place.
  int receives = 0;
};

TEST_F(CloneTransferTest, CloneInTakesTheRadioMemoryAndShowsABlockAtATime) {
  // Port 2 instead of the default 1 shows that the number chosen reaches the device name.
  EXPECT_EQ(Run(CloneMode::kIn, 2), 0);
  EXPECT_EQ(state.lastError, 0);
  EXPECT_EQ(FirstDifference(state.image, radio.Memory()), -1);
  EXPECT_EQ(ports.opened, "/dev/sim2");
  EXPECT_EQ(ports.openedSpeed, 4800);
  EXPECT_EQ(ports.sent, Hex("FEFEEEEFE214280001FD")) << "nothing but the request is sent";
  EXPECT_EQ(terminal.shown, Progress("Receiving "));
}

TEST_F(CloneTransferTest, CloneOutSendsEveryBlockAfterTheEchoOfTheOneBefore) {
  UseRadio({}, MappedImage());
  Bytes expected = Hex("FEFEEEEFE314280001FD");
  // The expected stream is the request, 29 data frames and the end frame: 10 + 29 * 46 + 6 = 1350
  // bytes. The data frames name the radio's address first, as they go to the radio.
  for (const Block& b : state.image.Blocks()) {
    expected += DataFrame(kRadioAddress, kProgramAddress, b.address,
                          state.image.ReadBytes(b.address, b.length));
  }
  expected += Hex("FEFEEEEFE5FD");

  struct Case {
    const char* name;
    LineScript script;
  };
  Case cases[] = {{"the line hands every echo over at once", {}},
                  {"the line hands over a few bytes at a time", {}}};
  // With at most seven bytes to a read, the echo of a 46-byte frame takes seven reads to come
  // together.
  cases[1].script.readLimit = 7;
  for (const Case& c : cases) {
    UseRadio({}, MappedImage());
    ports.script = c.script;
    // Sent bytes and shown texts pile up from run to run, so both are emptied before each case.
    ports.sent.clear();
    terminal.shown.clear();
    EXPECT_EQ(Run(CloneMode::kOut), 0) << c.name;
    EXPECT_EQ(ports.sent, expected) << c.name;
    EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1) << c.name;
    // The radio stores the memory once, at the end, not block by block.
    EXPECT_EQ(radio.ClonesStored(), 1) << c.name;
    EXPECT_EQ(terminal.shown, Progress("Sending ")) << c.name;
    EXPECT_EQ(FirstDifference(state.image, before), -1) << c.name;
  }

  // An echoing line with no radio behind it is all a Clone Out needs.
  UseRadio({.silent = true});
  // The script of the last case, with its read limit, is still in place.
  ports.script = {};
  ports.sent.clear();
  EXPECT_EQ(Run(CloneMode::kOut), 0);
  EXPECT_EQ(ports.sent, expected);
}

// The engine alone, as the command line runs it: progress to a listener (block n of 29, the
// bytes so far and the time on the transfer's clock), a named outcome, and the image of a
// Clone In given back only complete.
TEST_F(CloneTransferTest, TheEngineTellsItsProgressAndGivesTheImageBack) {
  for (const CloneMode mode : {CloneMode::kIn, CloneMode::kOut}) {
    SCOPED_TRACE(mode == CloneMode::kIn ? "Clone In" : "Clone Out");
    // The two directions are told apart by the memory: a Clone In must turn image into the radio's
    // pattern, a Clone Out must turn the radio's memory into before.
    UseRadio({}, mode == CloneMode::kIn ? PatternImage(3) : MappedImage());
    std::vector<CloneProgress> told;
    MemoryImage image = before;
    CancelToken cancel;
    const CloneResult result =
        RunEngine(mode, image, cancel, [&](const CloneProgress& p) { told.push_back(p); });
    EXPECT_EQ(result.outcome, CloneOutcome::kCompleted);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(result.blocks, 29);
    EXPECT_FALSE(result.EndedEarly());
    EXPECT_EQ(FirstDifference(image, mode == CloneMode::kIn ? radio.Memory() : before), -1);
    EXPECT_EQ(FirstDifference(radio.Memory(), mode == CloneMode::kIn ? PatternImage(3) : before),
              -1);
    // ASSERT, because the loop below indexes all 29 entries.
    ASSERT_EQ(told.size(), 29u);
    int64_t previousMs = 0;
    for (int n = 1; n <= 29; ++n) {
      const CloneProgress& p = told[static_cast<size_t>(n - 1)];
      EXPECT_EQ(p.mode, mode);
      EXPECT_EQ(p.block, n);
      EXPECT_EQ(p.blockCount, 29);
      // Counts the data alone, not the 46 bytes each frame takes on the line: 464 after the last
      // block.
      EXPECT_EQ(p.bytes, 16 * n);
      EXPECT_GE(p.elapsedMs, previousMs);
      previousMs = p.elapsedMs;
    }
    // 29 * 46 is 1334 bytes; at 4800 bits a second and ten bits to a byte that is about 2.8 s, so
    // the limit leaves some room.
    EXPECT_GT(told.back().elapsedMs, 2000) << "29 frames of 46 bytes take their line time";
    EXPECT_LE(told.back().elapsedMs, elapsedMs);
    // One wait per frame: the line is asked for the whole frame or its echo each time.
    EXPECT_LE(receives, 35);
  }
}

// Every way a Clone In fails, through the engine (what the command line tells) and through the
// screen (77 "CLONE error"); the image stays as it was.
TEST_F(CloneTransferTest, EveryFailedCloneInLeavesTheImageAsItWasAndSaysWhy) {
  struct Case {
    const char* name;
    RadioFaults faults;
    LineScript script;
    std::string reason;
    // Marks failures noticed by silence alone; the others must be told before a time-out could
    // have run out.
    bool timesOut = false;
  };
  // The reason counts the blocks that were finished, so a fault in block 5 reads "after block 4",
  // and a request that cannot be sent reads "after block 0".
  Case cases[] = {
      {"no echo", {.noEcho = true}, {}, "no echo: nothing came back on the line", true},
      {"silent radio", {.silent = true}, {}, "no answer from the radio", true},
      {"bad checksum in block 5",
       {.badChecksumBlock = 5},
       {},
       "a frame failed its checks after block 4 of 29"},
      {"frame cut short in block 3",
       {.cutShortBlock = 3},
       {},
       "the radio stopped answering after block 2 of 29",
       true},
      {"hang-up after block 10",
       {.hangUpAfterBlock = 10},
       {},
       "the radio hung up after block 10 of 29"},
      {"the request cannot be sent", {}, {}, "Input/output error after block 0 of 29"},
  };
  // Belongs to the last row and finds it by its index: a row put in before it needs a new number
  // here.
  cases[5].script.failSendNumber = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseRadio(c.faults);
    ports.script = c.script;
    MemoryImage image = before;
    CancelToken cancel;
    const CloneResult result = RunEngine(CloneMode::kIn, image, cancel);
    EXPECT_EQ(result.outcome, CloneOutcome::kFailed);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(FirstDifference(image, before), -1);
    if (c.timesOut) {  // 2 s after the last frame
      EXPECT_GT(elapsedMs, 2000);
      // The longest of these is the frame cut short in block 3: the echo of the request and two
      // whole blocks are 102 bytes, about 0.2 s on the line, before the 2 s of silence.
      EXPECT_LT(elapsedMs, 2400);
    } else {
      EXPECT_LT(elapsedMs, 2000) << "failed at once";
    }

    // The first radio has already been through its fault, so the second run gets a new one.
    UseRadio(c.faults);
    // An old error number, to show that the failure replaces it.
    state.lastError = 5;
    EXPECT_EQ(Run(CloneMode::kIn), 77);
    EXPECT_EQ(state.lastError, 77);
    EXPECT_EQ(FirstDifference(state.image, before), -1);
  }
  ports.script = {};
  // The port's own error number is not passed on; the caller sees 77 as for any other failure.
  ports.openError = 68;
  EXPECT_EQ(Run(CloneMode::kIn), 77) << "a port that cannot be opened";
  ports.openError = 0;
}

TEST_F(CloneTransferTest, CloneOutFailures) {
  struct Case {
    const char* name;
    RadioFaults faults;
    // Twelve frames for a hang-up after block 10 are the request and eleven data frames: the next
    // block has gone out by the time the hang-up is noticed.
    size_t sentFrames;  // frames sent before the failure
    std::string reason;
  };
  const Case cases[] = {
      {"no echo: only the request goes out",
       {.noEcho = true},
       1,
       "no echo: nothing came back on the line"},
      {"hang-up after block 10",
       {.hangUpAfterBlock = 10},
       12,
       "the radio hung up after block 10 of 29"},
  };
  for (const Case& c : cases) {
    UseRadio(c.faults, MappedImage());
    ports.sent.clear();
    EXPECT_EQ(Run(CloneMode::kOut), 77) << c.name;
    // Counting the FD bytes counts the frames, because records travel as hexadecimal text and the
    // digits of the request contain none.
    EXPECT_EQ(static_cast<size_t>(std::count(ports.sent.begin(), ports.sent.end(), '\xFD')),
              c.sentFrames)
        << c.name;
    UseRadio(c.faults, MappedImage());
    MemoryImage image = before;
    CancelToken cancel;
    // CloneTransfer just returns 77, so the reason is asked of the engine in a second run with a
    // new radio.
    EXPECT_EQ(RunEngine(CloneMode::kOut, image, cancel).reason, c.reason) << c.name;
  }
}

TEST_F(CloneTransferTest, NoisyLinesStillClone) {
  UseRadio({.garbageBetweenFrames = true});
  // Has the head of a data frame from the radio. Taken for an answer it would end the transfer
  // with 77, as data before the echo does in CloneInByteStreams.
  ports.script.injected = Hex("FEFEEFEEE4FD0102");  // stale bytes from before the request
  EXPECT_EQ(Run(CloneMode::kIn), 0);
  EXPECT_EQ(FirstDifference(state.image, radio.Memory()), -1);
}

TEST_F(CloneTransferTest, EscEndsACloneInButNotACloneOut) {
  ports.script.afterRead = [&](size_t total) {
    // Between 500 bytes and 20 shown blocks the transfer is well under way but not near its end.
    // The test for waiting keys avoids a second Esc while the first is unread.
    if (total >= 500 && terminal.KeysLeft() == 0 && terminal.shown.size() < 20)
      terminal.Type("\x1B");
  };
  EXPECT_EQ(Run(CloneMode::kIn), 1);
  EXPECT_EQ(state.lastError, 1);
  EXPECT_EQ(FirstDifference(state.image, before), -1);
  EXPECT_LT(terminal.shown.size(), 29u);

  // Here Esc is typed again at every read in this stretch, and still the radio must end up with
  // the whole image.
  ports.script.afterRead = [&](size_t total) {
    if (total >= 300 && total < 700) terminal.Type("\x1B");
  };
  UseRadio({}, MappedImage());
  EXPECT_EQ(Run(CloneMode::kOut), 0);
  EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1);
  EXPECT_EQ(terminal.KeysLeft(), 0u) << "keys are read and ignored";
}

// Ctrl+C, a termination signal or a terminal gone: a Clone In ends the program at once, a
// Clone Out is finished first and leaves the end to its caller.
TEST_F(CloneTransferTest, AnEndAskedForEndsACloneInAtOnceAndFinishesACloneOut) {
  struct Case {
    const char* what;
    // Ctrl+C arrives as a typed character, while a signal or a lost terminal shows itself as an
    // exception thrown by the terminal. A row uses one way or the other.
    std::optional<std::string> key;  // typed, or else:
    int status;                      // the end the terminal throws
  };
  // A signal ends a program with 128 plus its number: 143 for SIGTERM, which is 15, and 129 for
  // SIGHUP, which is 1. Ctrl+C ends it with 0.
  const Case cases[] = {{"Ctrl+C", "\x03", 0},
                        {"SIGTERM", std::nullopt, 143},
                        {"the terminal gone", std::nullopt, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int readsWhenAsked = -1;
    auto askToEnd = [&](size_t total) {
      // Waits until a progress text with dots left is on the screen, so that the end is asked for
      // in mid-transfer, and keeps quiet once the finishing text has replaced it.
      if (total < 500 || terminal.shown.empty() || !terminal.shown.back().ends_with(".") ||
          terminal.shown.back().starts_with("Clone Out")) {
        return;
      }
      if (readsWhenAsked >= 0) return;
      // Kept before the end is asked for, so that the reads made after it can be counted. It also
      // makes sure the end is asked for once per run.
      readsWhenAsked = terminal.reads;
      if (c.key) {
        terminal.Type(*c.key);
      } else {
        terminal.endWith = c.status;
      }
    };
    UseRadio({});
    state.image = before;
    // A new terminal is assigned to the same object, so the pointer in the state stays good while
    // its keys, texts and counts start again.
    terminal = test::TransferTerminal();
    ports.script.afterRead = askToEnd;
    try {
      Run(CloneMode::kIn);
      // Reached if Run returns at all: the end has to come as an exception that passes through the
      // transfer.
      ADD_FAILURE() << "the Clone In went on";
    } catch (const EndProgram& end) {
      EXPECT_EQ(end.status, c.status);
    }
    EXPECT_EQ(FirstDifference(state.image, before), -1);
    // The exception already carries the end; left here as well, it could be acted on twice.
    EXPECT_FALSE(state.pendingEnd.has_value());

    UseRadio({}, MappedImage());
    terminal = test::TransferTerminal();
    // The lambda refers to this variable, and without the reset it would not ask again in the
    // Clone Out.
    readsWhenAsked = -1;
    ports.script.afterRead = askToEnd;
    EXPECT_EQ(Run(CloneMode::kOut), 0);
    EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1);
    EXPECT_EQ(radio.ClonesStored(), 1);
    // Run returns 0 as for any finished Clone Out, so this is where the caller learns that the
    // program is to end, and with which status.
    EXPECT_EQ(state.pendingEnd, c.status);
    EXPECT_EQ(terminal.shown.back(), "Clone Out finishing " + std::string(29, 'o'));
    // The one read is the read that finds the request.
    EXPECT_EQ(terminal.reads, readsWhenAsked + 1) << "no key is read once the end is asked for";
    // The next case expects no end to be waiting after its Clone In.
    state.pendingEnd.reset();
  }
}

// Ctrl+Z stops the job once the transfer is over: a Clone In is ended first, a Clone Out
// finished first; the port is closed before the stop.
TEST_F(CloneTransferTest, CtrlZEndsACloneInAndFinishesACloneOutBeforeTheStop) {
  for (const CloneMode mode : {CloneMode::kIn, CloneMode::kOut}) {
    SCOPED_TRACE(mode == CloneMode::kIn ? "Clone In" : "Clone Out");
    UseRadio({}, MappedImage());
    state.image = before;
    terminal = test::TransferTerminal();
    bool typed = false;
    ports.script.afterRead = [&](size_t total) {
      // typed limits this to one Ctrl+Z, as the test counts a single stop.
      if (total >= 500 && !typed) {
        terminal.Type("\x1A");
        typed = true;
      }
    };
    int storedWhenStopped = -1;
    // Notes at the moment of the stop how many clones the radio has stored; looking after Run
    // would not show which came first.
    terminal.onStop = [&] { storedWhenStopped = radio.ClonesStored(); };
    EXPECT_EQ(Run(mode), mode == CloneMode::kIn ? 1 : 0);
    EXPECT_EQ(terminal.stops, 1);
    // A stop is not an end: the program goes on afterwards, so nothing may be left for the caller.
    EXPECT_FALSE(state.pendingEnd.has_value());
    if (mode == CloneMode::kIn) {
      EXPECT_EQ(FirstDifference(state.image, before), -1);
    } else {
      EXPECT_EQ(storedWhenStopped, 1) << "stopped before the radio was written";
      EXPECT_EQ(FirstDifference(radio.Memory(), state.image), -1);
    }
  }
}

// Streams the radio could send, answering the Clone In request after its echo.
TEST_F(CloneTransferTest, CloneInByteStreams) {
  const MemoryImage radioMemory = PatternImage(3);
  // Builds the radio's frame for block k, counted from 1, with the program's address first. In
  // lower case just the digits A to F change, as the head and end bytes are no letters to tolower
  // in the C locale; the cast is needed because tolower must not be given a negative char.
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
    // An end frame may come early: with three blocks the first 48 bytes are the radio's and the
    // rest keeps its old content. After an error it is 0 even if good blocks had arrived, as in
    // the row with a byte too many in the end frame.
    int blocksTaken;  // blocks of the radio in the image afterwards
  };
  // Without the echo flag the answer is all that comes back, so its first frame is judged as the
  // echo. One row has the right form but the digits 14280002 where 14280001 was sent, and that is
  // refused as well.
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
         // All 29 blocks are good and in order; the one too many is a repeat of the last, and it
         // spoils the whole transfer.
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
    EXPECT_EQ(Run(CloneMode::kIn), c.result) << c.name;
    // Built from the old image, so that blocks which should not have been taken are checked along
    // with those that should.
    MemoryImage expected = before;
    for (int k = 1; k <= c.blocksTaken; ++k) {
      const Block& b = expected.Blocks()[static_cast<size_t>(k - 1)];
      expected.WriteBytes(b.address, radioMemory.ReadBytes(b.address, b.length));
    }
    EXPECT_EQ(FirstDifference(state.image, expected), -1) << c.name;
  }
}

TEST_F(CloneTransferTest, WithoutSerialPortsEveryTransferFails) {
  // A platform may have no serial layer at all; the pointer has to be tested before the port is
  // opened, and either direction then ends with the usual 77.
  state.platform.serial = nullptr;
  EXPECT_EQ(Run(CloneMode::kIn), 77);
  EXPECT_EQ(Run(CloneMode::kOut), 77);
  EXPECT_EQ(FirstDifference(state.image, before), -1);
}

}  // namespace
}  // namespace sw7240
