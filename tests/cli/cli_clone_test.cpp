#include "cli/cli_clone.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "cli_fixture.h"
#include "comm/simulated_line.h"
#include "comm/simulator_process.h"
#include "platform/stop_signals.h"

namespace sw7240::test {
namespace {

const std::string kSimulator = std::string(SW7240_TOOLS_DIR) + "/radio_sim";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CloneProgressTest, DrawsALine) {
  EXPECT_EQ(ProgressLine("Clone In", {"/dev/ttyUSB0"}, {12}, 29, 2.2),
            "Clone In /dev/ttyUSB0 [########............] 12/29, 3 s left");
  EXPECT_EQ(ProgressLine("Clone Out and verify", {"a", "b"}, {58, 29}, 58, -1),
            "Clone Out and verify 2 radios [###############.....] 58,29/58");
  EXPECT_LE(ProgressLine("Clone Out", std::vector<std::string>(40, "/dev/ttyUSB10"),
                         std::vector<int>(40, 10), 29, 1)
                .size(),
            79u);
}

// Transfers against radio_sim on pseudo-terminals, at full speed.
class CliCloneTest : public CliFixture {
 protected:
  void SetUp() override {
    memory = NoiseImage(11);
    dir.Write("radio.qlx", CloneText(memory));
  }
  MemoryImage memory;
};

TEST_F(CliCloneTest, CloneInWritesTheRadiosMemory) {
  SimulatorProcess radio(kSimulator, {"--speed", "0", "--load", dir / "radio.qlx"});
  ASSERT_FALSE(radio.device().empty());
  const CliRun run = Run({"--clone-in", dir / "in.qlx", "--port", radio.device()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, radio.device() + ": Clone In done, " + dir / "in.qlx" + " written\n");
  EXPECT_EQ(dir.Read("in.qlx"), CloneText(memory));
}

TEST_F(CliCloneTest, FailedCloneInWritesNoFile) {
  SimulatorProcess silent(kSimulator, {"--speed", "0", "--silent"});
  SimulatorProcess broken(kSimulator,
                          {"--speed", "0", "--load", dir / "radio.qlx", "--bad-checksum", "7"});
  dir.Write("keep.qlx", "old content");
  struct Case {
    std::string device;
    std::string message;
  } cases[] = {
      {silent.device(), "CLONE error (no answer, or a frame that failed its checks)"},
      {broken.device(), "CLONE error"},
      {dir / "no-such-tty", "CLONE error (" + dir / "no-such-tty"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run({"--clone-in", dir / "keep.qlx", "--port", c.device});
    EXPECT_EQ(run.status, 1) << c.device;
    EXPECT_TRUE(Contains(run.err, c.device + ": " + c.message)) << run.err;
    EXPECT_TRUE(Contains(run.err, "keep.qlx was not written")) << run.err;
    EXPECT_EQ(dir.Read("keep.qlx"), "old content");
  }
}

TEST_F(CliCloneTest, FleetIsProgrammedSideBySideOneLineEach) {
  SimulatorProcess a(kSimulator, {"--speed", "0", "--save", dir / "a.qlx"});
  SimulatorProcess b(kSimulator, {"--speed", "0", "--save", dir / "b.qlx"});
  SimulatorProcess c(kSimulator, {"--speed", "0", "--save", dir / "c.qlx"});
  const CliRun run = Run({"--clone-out", dir / "radio.qlx", "--port", a.device(), "--port",
                          b.device(), "--port", c.device(), "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, a.device() + ": Clone Out done, verified\n" + b.device() +
                         ": Clone Out done, verified\n" + c.device() +
                         ": Clone Out done, verified\n");
  for (const char* name : {"a.qlx", "b.qlx", "c.qlx"}) {
    EXPECT_EQ(dir.Read(name), CloneText(memory)) << name;
  }

  // One adapter missing: the others are still programmed, and the run fails.
  const CliRun partly = Run({"--clone-out", dir / "radio.qlx", "--port", a.device(), "--port",
                             dir / "unplugged", "--port", c.device()});
  EXPECT_EQ(partly.status, 1);
  EXPECT_EQ(partly.out, a.device() + ": Clone Out done\n" + dir / "unplugged" +
                            ": Clone Out failed: CLONE error (" + dir / "unplugged" +
                            ": No such file or directory)\n" + c.device() + ": Clone Out done\n")
      << partly.out;
  EXPECT_TRUE(Contains(partly.err, "1 of 3 radios failed"));
}

TEST_F(CliCloneTest, CloneInToANameThatCannotBeWrittenDoesNotStart) {
  const CliRun run = Run({"--clone-in", dir / "no/such/dir/in.qlx", "--port", dir / "unused"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "in.qlx: Path not found")) << run.err;
  EXPECT_FALSE(Contains(run.err, "CLONE error")) << run.err;
}

TEST_F(CliCloneTest, CloneOutNeedsACompleteFile) {
  dir.Write("short.qlx", CloneText(memory).substr(0, 10 + 5 * 40));
  const CliRun run = Run({"--clone-out", dir / "short.qlx", "--port", dir / "unused"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "the file ends after 5 of its 29 blocks")) << run.err;
  EXPECT_EQ(run.out, "");
}

// Transfers in the test's own time over simulated lines.
class CliSimulatedCloneTest : public CliFixture {
 protected:
  Platform Simulated(std::function<RadioSimulator&(int)> radioForOpen) {
    Platform platform = MakePlatform();
    platform.clock = &fakeClock;
    ports.open = [this, radioForOpen](const std::string&, int) {
      SerialOpen open;
      open.line = std::make_unique<SimulatedLine>(radioForOpen(opens++), fakeClock, script, sent);
      return open;
    };
    stops.descriptor = interrupt[0];
    platform.stops = &stops;
    return platform;
  }
  void SetUp() override {
    ASSERT_EQ(pipe(interrupt), 0);
    dir.Write("boat.qlx", CloneText(NoiseImage(5)));
  }
  void TearDown() override {
    close(interrupt[0]);
    close(interrupt[1]);
  }
  // Ctrl+C once `bytes` bytes have come back on the line.
  void InterruptAfter(size_t bytes) {
    script.afterRead = [this, bytes](size_t total) {
      if (total >= bytes && !interrupted) {
        interrupted = true;
        EXPECT_EQ(write(interrupt[1], "x", 1), 1);
      }
    };
  }

  // The read end of the pipe a test writes to for Ctrl+C.
  struct PipeStops final : StopSignals {
    int Descriptor() override { return descriptor; }
    int descriptor = -1;
  };

  FakeClock fakeClock;
  PipeStops stops;
  LineScript script;
  std::string sent;
  int opens = 0;
  int interrupt[2] = {-1, -1};
  bool interrupted = false;
};

TEST_F(CliSimulatedCloneTest, VerifyListsTheCellsTheRadioHoldsOtherwise) {
  MemoryImage changed = NoiseImage(5);
  changed.WriteByte(0x22, changed.ReadByte(0x22) ^ 0x08);  // channel 1: INT inhibit
  RadioSimulator writtenTo(BlankImage(), {});
  RadioSimulator readBack(changed, {});
  const CliRun run =
      Run({"--clone-out", dir / "boat.qlx", "--port", "/dev/sim", "--verify"},
          Simulated([&](int open) -> RadioSimulator& { return open == 0 ? writtenTo : readBack; }));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(writtenTo.Memory().Raw(), NoiseImage(5).Raw());
  EXPECT_TRUE(
      run.out.starts_with("/dev/sim: Clone Out done, but the radio differs from the "
                          "file:\n  screen int, row 1 (CH No. 1), CH INH: "))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "\n  byte 0x0022: ")) << run.out;
  EXPECT_TRUE(Contains(run.err, "/dev/sim: failed"));
}

TEST_F(CliSimulatedCloneTest, CtrlCEndsACloneInWithNoFileWritten) {
  RadioSimulator radio(NoiseImage(9), {});
  InterruptAfter(10 * 46);  // during the radio's data frames
  const CliRun run = Run({"--clone-in", dir / "new.qlx", "--port", "/dev/sim"},
                         Simulated([&](int) -> RadioSimulator& { return radio; }));
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      Contains(run.err, "/dev/sim: Clone terminated; " + dir / "new.qlx" + " was not written"))
      << run.err;
  EXPECT_EQ(dir.Read("new.qlx"), "<missing>");
}

TEST_F(CliSimulatedCloneTest, CtrlCDoesNotCutACloneOutShort) {
  RadioSimulator radio(BlankImage(), {});
  InterruptAfter(5 * 46);
  const CliRun run = Run({"--clone-out", dir / "boat.qlx", "--port", "/dev/sim"},
                         Simulated([&](int) -> RadioSimulator& { return radio; }));
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(radio.ClonesStored(), 1);
  EXPECT_EQ(radio.Memory().Raw(), NoiseImage(5).Raw());
  EXPECT_TRUE(Contains(run.err, "a Clone Out cannot be interrupted")) << run.err;
}

}  // namespace
}  // namespace sw7240::test
