// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_clone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "cli/cli_clone_transfer.h"
#include "cli_fixture.h"
#include "comm/simulated_line.h"
#include "comm/simulator_process.h"
#include "platform/open_files.h"
#include "platform/state_folder.h"
#include "platform/stop_signals.h"
#include "radio/identity.h"
#include "sheets/csv.h"

namespace sw7240::test {
namespace {

// Runs the Clone In and Clone Out commands through the command line and checks exit status, both
// output streams, the files written and what the radios hold afterwards. One group of tests talks
// to radio_sim processes over pseudo-terminals; the other runs simulated lines inside the test,
// with a fake clock, scripted faults and a pipe in place of Ctrl+C. Each fixture prepares files
// and radios first, then hands the command words and a Platform to Run. In the simulated group,
// radios and scripts have to be in place before Run starts, because lines are made from them when
// a port is opened.
const std::string kSimulator = std::string(SW7240_TOOLS_DIR) + "/radio_sim";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The image with a DSC ID and an ATIS ID of ten digits, or "" for an identity that is off.
MemoryImage WithIdentities(MemoryImage image, const std::string& dsc, const std::string& atis) {
  for (const auto& [address, digits] : {std::pair{kDscIdAddress, dsc}, {kAtisIdAddress, atis}}) {
    // An identity that is off is stored as kIdentityBytes zero bytes. Other digits have to be ones
    // IdentityBytes accepts, because its result is dereferenced directly.
    image.WriteBytes(address,
                     digits.empty() ? Bytes(kIdentityBytes, '\0') : *IdentityBytes(digits));
  }
  return image;
}

// The rows of a report after its heading, each a map from heading to field.
std::vector<std::map<std::string, std::string>> ReportRows(const std::string& csv) {
  const CsvText text = ParseCsv(csv);
  std::vector<std::map<std::string, std::string>> rows;
  // An empty report gives no rows, so the callers' checks on the number of rows fail before
  // anything is indexed.
  if (text.rows.empty()) return rows;
  const std::vector<std::string>& heading = text.rows[0].fields;
  for (size_t r = 1; r < text.rows.size(); ++r) {
    std::map<std::string, std::string> row;
    // Stops at the shorter of heading and row. A field that is not there stays out of the map, so
    // at() throws for it while [] gives an empty text.
    for (size_t f = 0; f < heading.size() && f < text.rows[r].fields.size(); ++f) {
      row[heading[f]] = text.rows[r].fields[f];
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(CloneProgressTest, TheLineFitsTheTerminalHoweverManyRadiosRun) {
  using State = RadioProgress::State;
  // The bar has 20 places: 12 of 29 blocks fill 12 * 20 / 29 = 8.3, shown as 8 marks. The seconds
  // left are rounded up, so 2.2 reads as 3 s and 90.5 further down as 91 s.
  EXPECT_EQ(ProgressLine("Clone In", {"/dev/ttyUSB0"}, {{State::kRunning, 12}}, 29, 2.2, 80),
            "Clone In /dev/ttyUSB0 [########............] 12/29, 3 s left");
  // Title and device go first when room is short. What remains is 38 characters long and fits in
  // 40 columns.
  EXPECT_EQ(ProgressLine("Clone In", {"/dev/ttyUSB0"}, {{State::kRunning, 12}}, 29, 2.2, 40),
            "[########............] 12/29, 3 s left");
  EXPECT_EQ(ProgressLine("Clone In", {"/dev/ttyUSB0"}, {{State::kWaiting, 0}}, 29, -1, 20), "0/29");

  // 32 radios: 3 waiting, 26 running (the slowest at block 40), 2 done, 1 failed.
  std::vector<RadioProgress> fleet(32, {State::kRunning, 70});
  for (int i : {0, 1, 2}) fleet[static_cast<size_t>(i)] = {State::kWaiting, 0};
  fleet[10] = {State::kRunning, 40};
  fleet[20] = fleet[21] = {State::kDone, 87};
  fleet[30] = {State::kFailed, 12};
  const std::vector<std::string> devices(32, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART-if00");
  const std::string title = "Backup, Clone Out and verify";
  // Each width takes the longest wording that fits. Below the one with the title, the wordings are
  // 75, 64, 55, 46 and 27 characters long, which the widths 80, 70, 60, 50 and 40 just admit; at
  // 20 columns the block count and the time go as well. At 8 columns even the shortest, "3w 26r 2d
  // 1f", is cut to 7 characters.
  struct Case {
    int columns;
    std::string line;
  } cases[] = {
      {200, title + " 32 radios: 3 waiting, 26 running, 2 done, 1 failed; slowest 0/87, 91 s left"},
      {80, "32 radios: 3 waiting, 26 running, 2 done, 1 failed; slowest 0/87, 91 s left"},
      {70, "3 waiting, 26 running, 2 done, 1 failed; slowest 0/87, 91 s left"},
      {60, "3 waiting, 26 running, 2 done, 1 failed; 0/87 91 s left"},
      {50, "3 wait, 26 run, 2 done, 1 fail; 0/87 91 s left"},
      {40, "3w 26r 2d 1f 0/87 91 s left"},
      {20, "3w 26r 2d 1f"},
      {8, "3w 26r "},
  };
  for (const Case& c : cases) {
    // The waiting radios are the slowest; 3 s since the start with 1 of 87 blocks each.
    const std::string line = ProgressLine(title, devices, fleet, 87, 90.5, c.columns);
    EXPECT_EQ(line, c.line) << c.columns;
    // Strictly less: the last column stays free even when the text had to be cut.
    EXPECT_LT(line.size(), static_cast<size_t>(c.columns));
  }
}

// Transfers against radio_sim on pseudo-terminals, at full speed.
class CliCloneTest : public CliFixture {
 protected:
  void SetUp() override {
    // The image is kept in the fixture as well as in radio.qlx, so that a test can build the
    // expected file text without reading back the file the simulator loaded.
    memory = NoiseImage(11);
    dir.Write("radio.qlx", CloneText(memory));
  }
  MemoryImage memory;
};

TEST_F(CliCloneTest, CloneInWritesTheRadiosMemory) {
  SimulatorProcess radio(kSimulator, {"--speed", "0", "--load", dir / "radio.qlx"});
  // Without a device the commands below would have no port to name, so the test ends here.
  ASSERT_FALSE(radio.device().empty());
  const CliRun run = Run({"--clone-in", dir / "in.qlx", "--port", radio.device()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, radio.device() + ": Clone In done, " + dir / "in.qlx" + " written\n");
  EXPECT_EQ(dir.Read("in.qlx"), CloneText(memory));

  // A folder takes the radio's file under its DSC ID, or its port's name when that is off.
  const std::string folder = dir.MakeDir("radios");
  // Builds the expected name from the number after /dev/pts/, so /dev/pts/12 gives pts-12. The
  // expected file is named by the port, so this memory's noise must not pass for a DSC ID.
  const std::string name = "pts-" + radio.device().substr(std::string("/dev/pts/").size());
  const CliRun into = Run({"--clone-in", folder, "--port", radio.device()});
  ASSERT_EQ(into.status, 0) << into.err;
  EXPECT_EQ(dir.Read("radios/" + name + ".qlx"), CloneText(memory));
}

TEST_F(CliCloneTest, APortThatCannotBeOpenedIsRefusedBeforeAnything) {
  dir.Write("keep.qlx", CloneText(memory));
  // A port that is not there, or not a device, is refused before anything happens.
  for (const auto& [port, message] :
       {std::pair{dir / "no-such-tty", dir / "no-such-tty" + ": No such file or directory"},
        {dir / "keep.qlx", dir / "keep.qlx" + ": a file, not a serial device"},
        {std::string("ttyUSB0"), std::string("ttyUSB0: not a device path or a URL; give a device "
                                             "path such as /dev/ttyUSB0, rfc2217://HOST:PORT or "
                                             "tcp://HOST:PORT")}}) {
    const CliRun unplugged = Run({"--clone-in", dir / "keep.qlx", "--port", port});
    EXPECT_EQ(unplugged.status, 1);
    // The whole of standard error is compared, so a Clone In that began and failed later, with a
    // message of its own, would not pass.
    EXPECT_EQ(unplugged.err, "sw7240: " + message + "; see: sw7240 --ports\n");
  }
}

// A fleet of radios, each with identities of its own, and the file of another vessel.
class CliFleetTest : public CliCloneTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, since several fleet tests use its radio.qlx next to fleet.qlx.
    CliCloneTest::SetUp();
    file = WithIdentities(NoiseImage(21), "2440000010", "9244000001");
    dir.Write("fleet.qlx", CloneText(file));
    // Index i ties everything together: kIdentities[i], the memory in radio<i>.qlx, the process in
    // radios[i], its device in ports[i] and the file stored<i>.qlx it saves to. Loading and saving
    // use different names, so radio<i>.qlx still shows the memory from before a Clone Out.
    for (size_t i = 0; i < kIdentities.size(); ++i) {
      const std::string name = "radio" + std::to_string(i) + ".qlx";
      dir.Write(name, CloneText(WithIdentities(NoiseImage(30 + static_cast<uint32_t>(i)),
                                               kIdentities[i].first, kIdentities[i].second)));
      radios.push_back(std::make_unique<SimulatorProcess>(
          kSimulator, std::vector<std::string>{"--speed", "0", "--load", dir / name, "--save",
                                               dir / ("stored" + std::to_string(i) + ".qlx")}));
      ports.push_back(radios.back()->device());
      // A fatal failure in SetUp keeps the test body from running, so the tests can index ports
      // without checking again.
      ASSERT_FALSE(ports.back().empty());
    }
  }
  // Reads ports at the time of the call. A test that adds a radio of its own has to change ports
  // first, and the order there is the order of the radios in the output.
  std::vector<std::string> Words(std::vector<std::string> words) {
    for (const std::string& port : ports) {
      words.push_back("--port");
      words.push_back(port);
    }
    return words;
  }
  // Runs with the radio history in the folder's "state".
  CliRun RunKeeping(const std::vector<std::string>& words) {
    Platform platform = MakePlatform();
    platform.stateFolder = &history;
    return Run(words, platform);
  }
  // For use after a Clone Out to radio i: a radio that was not written leaves no stored file,
  // which the backup test relies on.
  MemoryImage Stored(size_t i) { return ImageOf("stored" + std::to_string(i) + ".qlx"); }

  // The third radio has its identities off.
  const std::vector<std::pair<std::string, std::string>> kIdentities = {
      {"2111234560", "9211123456"}, {"2119876540", "9219876540"}, {"", ""}};
  MemoryImage file;
  std::vector<std::unique_ptr<SimulatorProcess>> radios;
  std::vector<std::string> ports;
  // Declared before history on purpose: members are made in this order, and the lookup below hands
  // out a pointer into this string. A temporary string there would leave the pointer dangling.
  const std::string state = dir / "state";
  StateFolder history{[this](const char* name) {
                        return std::string(name) == "SW7240_STATE" ? state.c_str() : nullptr;
                      },
                      clock};
};

TEST_F(CliFleetTest, EachRadioKeepsItsOwnIdentitiesUnlessToldOtherwise) {
  const CliRun run = RunKeeping(
      Words({"--clone-out", dir / "fleet.qlx", "--verify", "--report", dir / "report.csv"}));
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out, ports[0] +
                         ": Clone Out done, verified; kept its DSC ID 2111234560, ATIS ID "
                         "9211123456\n" +
                         ports[1] +
                         ": Clone Out done, verified; kept its DSC ID 2119876540, ATIS ID "
                         "9219876540\n" +
                         ports[2] +
                         ": Clone Out done, verified; kept its DSC ID OFF, ATIS ID OFF\n" +
                         "3 radios: 3 written, 3 verified, 0 failed\n");
  for (size_t i = 0; i < ports.size(); ++i) {
    // Compares the whole memory, so the file must have arrived byte for byte apart from the two
    // identities, which are the radio's own.
    EXPECT_EQ(Stored(i).Raw(),
              WithIdentities(file, kIdentities[i].first, kIdentities[i].second).Raw())
        << ports[i];
  }
  const auto rows = ReportRows(dir.Read("report.csv"));
  ASSERT_EQ(rows.size(), 3u);
  const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  for (size_t i = 0; i < rows.size(); ++i) {
    // A copy, because the fields that differ from run to run are checked one by one and then
    // erased. What is left is compared as a whole map, so a column added to the report makes this
    // test fail until it is listed below.
    auto row = rows[i];
    EXPECT_TRUE(std::regex_match(row["Start"], time)) << row["Start"];
    // Text order is time order here, as the year comes first and every part has a fixed width.
    EXPECT_LE(row["Start"], row["End"]);
    // The backup is the radio's memory as it was before, in the history.
    EXPECT_TRUE(row["Backup"].starts_with(state + "/")) << row["Backup"];
    EXPECT_TRUE(Contains(row["Backup"], "_from-radio_pts-")) << row["Backup"];
    // The report holds full paths while dir.Read takes names inside the test folder, so the
    // folder's path and the slash after it are cut off.
    EXPECT_EQ(dir.Read(row["Backup"].substr(dir.path().size() + 1)),
              dir.Read("radio" + std::to_string(i) + ".qlx"));
    row.erase("Start");
    row.erase("End");
    row.erase("Backup");
    const std::string& dsc = kIdentities[i].first;
    const std::string& atis = kIdentities[i].second;
    const std::map<std::string, std::string> expected = {{"Port", ports[i]},
                                                         {"Direction", "clone-out"},
                                                         {"Result", "written"},
                                                         {"DSC ID", dsc.empty() ? "OFF" : dsc},
                                                         {"ATIS ID", atis.empty() ? "OFF" : atis},
                                                         {"Verify", "verified"},
                                                         {"File", dir / "fleet.qlx"},
                                                         {"Message", ""}};
    EXPECT_EQ(row, expected);
  }

  // On purpose: the file's identities into every radio.
  const CliRun same = RunKeeping(Words({"--clone-out", dir / "fleet.qlx", "--same-identity"}));
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, ports[0] + ": Clone Out done\n" + ports[1] + ": Clone Out done\n" + ports[2] +
                          ": Clone Out done\n3 radios: 3 written, 0 failed\n");
  for (size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(Stored(i).Raw(), file.Raw()) << ports[i];

  // Each radio: read first, written, read back; then read first and written again.
  std::map<std::string, int> kinds;
  for (const KeptCopy& copy : history.List()) ++kinds[copy.kind];
  // Three radios read three times make 9 copies, and the same three written twice make 6.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"from-radio", 9}, {"to-radio", 6}}));
}

TEST_F(CliFleetTest, OneRadioGetsTheFileAsItIsOrKeepsItsIdentitiesWhenAsked) {
  // With a single port the default is the other way round from a fleet: the file's own identities
  // go into the radio, and the output has nothing to say about kept ones.
  const CliRun asIs = Run({"--clone-out", dir / "fleet.qlx", "--port", ports[0]});
  ASSERT_EQ(asIs.status, 0) << asIs.err;
  EXPECT_EQ(asIs.out, ports[0] + ": Clone Out done\n");
  EXPECT_EQ(Stored(0).Raw(), file.Raw());

  // The same single port with --keep-identity behaves as each radio of a fleet does, so only the
  // identities of the second radio differ from the file.
  const CliRun keep =
      Run({"--clone-out", dir / "fleet.qlx", "--port", ports[1], "--keep-identity"});
  ASSERT_EQ(keep.status, 0) << keep.err;
  EXPECT_EQ(keep.out,
            ports[1] + ": Clone Out done; kept its DSC ID 2119876540, ATIS ID 9219876540\n");
  EXPECT_EQ(Stored(1).Raw(), WithIdentities(file, "2119876540", "9219876540").Raw());
}

TEST_F(CliFleetTest, BackupKeepsTheRadiosMemoryBeforeItIsWrittenOrLeavesTheRadioAlone) {
  const CliRun run = RunKeeping({"--clone-out", dir / "fleet.qlx", "--port", ports[0], "--backup"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<KeptCopy> copies = history.List();
  ASSERT_EQ(copies.size(), 2u);
  // Picks the backup by its kind, so the test does not depend on the order in which List returns
  // the two copies, the one read and the one written.
  const KeptCopy& backup = copies[0].kind == "from-radio" ? copies[0] : copies[1];
  EXPECT_EQ(backup.dscId, "2111234560");
  EXPECT_EQ(run.out, ports[0] + ": Clone Out done; backup " + backup.path + "\n");
  EXPECT_EQ(dir.Read(backup.path.substr(dir.path().size() + 1)), dir.Read("radio0.qlx"));
  // Taking a backup does not change what is written: one radio still gets the file with the file's
  // identities.
  EXPECT_EQ(Stored(0).Raw(), file.Raw());

  // No history at all: refused before any radio is touched.
  StateFolder off(
      [](const char* name) { return std::string(name) == "SW7240_STATE" ? "" : nullptr; }, clock);
  Platform platform = MakePlatform();
  platform.stateFolder = &off;
  // An empty SW7240_STATE, unlike one that is not set, means that there is no history, so --backup
  // cannot be honoured and the command ends with nothing on standard output.
  const CliRun refused =
      Run({"--clone-out", dir / "radio.qlx", "--port", ports[1], "--backup"}, platform);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Contains(refused.err, "SW7240_STATE is empty")) << refused.err;
  EXPECT_EQ(refused.out, "");

  // A history that cannot take the copy: the radio is read but not written.
  dir.Write("blocked", "a file where the folder would be");
  // The path leads through a regular file, so the folder cannot be made whatever rights the user
  // running the test has.
  const std::string blockedPath = dir / "blocked/state";
  StateFolder blocked(
      [&](const char* name) {
        return std::string(name) == "SW7240_STATE" ? blockedPath.c_str() : nullptr;
      },
      clock);
  platform.stateFolder = &blocked;
  const CliRun lost =
      Run({"--clone-out", dir / "radio.qlx", "--port", ports[1], "--backup"}, platform);
  EXPECT_EQ(lost.status, 1);
  EXPECT_TRUE(
      Contains(lost.err, "sw7240: " + ports[1] + ": not written: its backup could not be kept: "))
      << lost.err;
  // The simulator writes this file when it has stored a clone. That it is missing shows that
  // neither of the two refused commands above wrote to the radio.
  EXPECT_EQ(dir.Read("stored1.qlx"), "<missing>");
}

// Room for this many open files, of which `open` are in use; how many radios ran at once.
class FewOpenFiles final : public OpenFiles {
 public:
  FewOpenFiles(size_t limit, size_t open) : limit_(limit), open_(open) {}
  // Reports the limit it was given and leaves the limit of the test process alone.
  size_t RaiseLimit() override { return limit_; }
  size_t OpenNow() const override { return open_; }

 private:
  size_t limit_, open_;
};

TEST_F(CliFleetTest, TooFewOpenFilesForEveryRadioAtOnceRunThemInTurnAndSaySo) {
  // With 10 files in use, a limit of 42 leaves 32, enough for two radios but not for three. A
  // limit of 10 leaves none, yet the radios still run one at a time instead of being refused.
  struct Case {
    size_t limit;
    std::string said;
  } cases[] = {
      {1024, ""},
      {42,
       "sw7240: open files are limited to 42 (ulimit -n), too few for 3 radios at once: "
       "they run 2 at a time\n"},
      {10,
       "sw7240: open files are limited to 10 (ulimit -n), too few for 3 radios at once: "
       "they run 1 at a time\n"},
  };
  for (const Case& c : cases) {
    FewOpenFiles room(c.limit, 10);
    Platform platform = MakePlatform();
    platform.openFiles = &room;
    // A folder for each limit, so that files from the run before cannot affect the names or
    // contents of this one.
    const std::string folder = dir.MakeDir("in-" + std::to_string(c.limit));
    const CliRun in = Run(Words({"--clone-in", folder}), platform);
    EXPECT_EQ(in.status, 0) << in.err;
    // Exact text again: the notice comes once for the whole run, not once for each radio, and the
    // run still counts as a success.
    EXPECT_EQ(in.err, c.said);
    EXPECT_TRUE(Contains(in.out, "3 radios: 3 read, 0 failed")) << in.out;
    const CliRun out = Run(Words({"--clone-out", dir / "fleet.qlx", "--verify"}), platform);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err, c.said);
    EXPECT_TRUE(Contains(out.out, "3 radios: 3 written, 3 verified, 0 failed")) << out.out;
  }
}

TEST_F(CliFleetTest, ARadioThatCannotBeReadFirstIsNotWrittenAndTheOthersAre) {
  // The third block is the bad one, so the message below counts two good blocks. The radio has a
  // save file that must stay missing, which proves that it was not written.
  SimulatorProcess broken(kSimulator, {"--speed", "0", "--load", dir / "radio0.qlx",
                                       "--bad-checksum", "3", "--save", dir / "broken.qlx"});
  // Inserted as the second port, which shifts the fixture's radios: ports[2] is now radio 1 and
  // ports[3] is radio 2. The radio that fails stands between good ones, so the test also shows
  // that the run goes on after it.
  ports.insert(ports.begin() + 1, broken.device());
  const CliRun run = Run(Words({"--clone-out", dir / "fleet.qlx", "--report", dir / "r.csv"}));
  EXPECT_EQ(run.status, 1);
  const std::string expected =
      ports[0] + ": Clone Out done; kept its DSC ID 2111234560, ATIS ID 9211123456\n" + ports[1] +
      ": not written: reading the radio first: a frame failed its checks after block 2 of 29\n" +
      ports[2] + ": Clone Out done; kept its DSC ID 2119876540, ATIS ID 9219876540\n" + ports[3] +
      ": Clone Out done; kept its DSC ID OFF, ATIS ID OFF\n4 radios: 3 written, 1 failed\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "sw7240: 1 of 4 radios failed\n");
  EXPECT_EQ(dir.Read("broken.qlx"), "<missing>");
  const auto rows = ReportRows(dir.Read("r.csv"));
  ASSERT_EQ(rows.size(), 4u);
  std::vector<std::string> results;
  // The failed radio's DSC ID is empty and not "OFF", because its memory was not read to the end.
  // That leaves "not written " with a blank at its end.
  for (auto row : rows) results.push_back(row["Result"] + " " + row["DSC ID"]);
  EXPECT_EQ(results, (std::vector<std::string>{"written 2111234560", "not written ",
                                               "written 2119876540", "written OFF"}));
}

TEST_F(CliFleetTest, CloneInReadsEveryRadioIntoAFolderNamedByDscId) {
  // A radio with the first one's identity, and one that fails.
  dir.Write("twin.qlx", CloneText(WithIdentities(NoiseImage(40), "2111234560", "")));
  SimulatorProcess twin(kSimulator, {"--speed", "0", "--load", dir / "twin.qlx"});
  SimulatorProcess broken(kSimulator,
                          {"--speed", "0", "--load", dir / "twin.qlx", "--end-after", "3"});
  // The order matters below: the twin becomes ports[3] and the failing radio ports[4].
  ports.push_back(twin.device());
  ports.push_back(broken.device());
  const std::string folder = dir.MakeDir("fleet");
  const CliRun run = Run(Words({"--clone-in", folder, "--report", dir / "in.csv"}));
  EXPECT_EQ(run.status, 1);
  // A port's name in a file name: /dev/pts/7 gives pts-7.
  auto portName = [](const std::string& device) { return "pts-" + device.substr(9); };
  // portName cuts 9 characters, the length of "/dev/pts/", so the prefix is checked before it is
  // first called.
  ASSERT_TRUE(ports[0].starts_with("/dev/pts/"));
  const std::string port0 = portName(ports[0]);
  const std::string port2 = portName(ports[2]);
  const std::string port3 = portName(ports[3]);
  // When two radios share a DSC ID, both names get the port added, not just the second, so neither
  // file replaces the other and the result does not depend on which radio finishes first. A DSC ID
  // that occurs once stands alone, and one that is off gives way to the port's name.
  const std::vector<std::string> names = {"2111234560-" + port0 + ".qlx", "2119876540.qlx",
                                          port2 + ".qlx", "2111234560-" + port3 + ".qlx"};
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i) {
    expected += ports[i] + ": Clone In done, " + folder + "/" + names[i] + " written\n";
  }
  expected += ports[4] + ": Clone In failed: the radio ended the transfer after block 3 of 29\n";
  expected += "5 radios: 4 read, 1 failed\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "sw7240: 1 of 5 radios not read\n");
  EXPECT_EQ(dir.Read("fleet/" + names[1]), dir.Read("radio1.qlx"));
  // The twin's file holds the twin's memory, not that of the first radio with the same DSC ID.
  EXPECT_EQ(dir.Read("fleet/" + names[3]), dir.Read("twin.qlx"));
  const auto rows = ReportRows(dir.Read("in.csv"));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].at("File"), folder + "/" + names[1]);
  EXPECT_EQ(rows[1].at("Direction"), "clone-in");
  EXPECT_EQ(rows[2].at("DSC ID"), "OFF");
  EXPECT_EQ(rows[4].at("Result"), "failed");
  EXPECT_EQ(rows[4].at("File"), "");

  // Several radios need a folder.
  const CliRun notFolder = Run(Words({"--clone-in", dir / "one.qlx"}));
  EXPECT_EQ(notFolder.status, 1);
  EXPECT_TRUE(Contains(notFolder.err, "one.qlx: not a directory")) << notFolder.err;
}

TEST_F(CliCloneTest, CloneInToANameThatCannotBeWrittenDoesNotStart) {
  // The port does not exist either. That the message is about the folder shows that the target is
  // checked before the port is tried.
  const CliRun run = Run({"--clone-in", dir / "no/such/dir/in.qlx", "--port", dir / "unused"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "in.qlx: Path not found")) << run.err;
  EXPECT_FALSE(Contains(run.err, "Clone In")) << run.err;
}

TEST_F(CliCloneTest, CloneOutNeedsACompleteFile) {
  // Keeps the heading line of 10 characters and 5 blocks of 40 characters, 210 in all, so the file
  // breaks off exactly between two blocks and not inside one.
  dir.Write("short.qlx", CloneText(memory).substr(0, 10 + 5 * 40));
  const CliRun run = Run({"--clone-out", dir / "short.qlx", "--port", dir / "unused"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "the file ends after 5 of its 29 blocks")) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(CliCloneTest, AReportThatWouldReplaceTheInputIsRefusedBeforeAnyRadio) {
  dir.MakeDir("folder");
  // Two targets a report must not have: the input file itself, and a folder.
  for (const std::string& report : {dir / "radio.qlx", dir / "folder"}) {
    const CliRun run =
        Run({"--clone-out", dir / "radio.qlx", "--port", dir / "unused", "--report", report});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The port's name is "unused" and does not exist. Its absence from the message shows that the
    // report's target was refused before the port was looked at.
    EXPECT_FALSE(Contains(run.err, "unused")) << run.err;
    EXPECT_EQ(dir.Read("radio.qlx"), CloneText(memory));
  }
}

// A clock for several transfer threads at once: each thread runs on a time of its own, so
// that the waits of one radio do not age the others.
class SharedFakeClock final : public Clock {
 public:
  double TimeOfDaySeconds() override { return static_cast<double>(Now()) / 1000; }
  int64_t MonotonicMilliseconds() override { return Now(); }
  // Returns at once and only moves this thread's time on, so timeouts of many seconds cost the
  // test nothing.
  void SleepMilliseconds(int64_t ms) override { passed_ += ms; }
  int64_t UnixSeconds() override { return 1'714'521'600 + Now() / 1000; }  // 2024-05-01

 private:
  // Every thread starts at 1'000'000 ms, since passed_ is 0 in a new thread. Nothing sets it back,
  // so on one thread the time runs on from test to test, and only differences between readings
  // mean anything.
  static int64_t Now() { return 1'000'000 + passed_; }
  static thread_local int64_t passed_;
};
thread_local int64_t SharedFakeClock::passed_ = 0;

// Transfers in the test's own time over simulated lines, each device its own radio.
class CliSimulatedCloneTest : public CliFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(interrupt, O_NONBLOCK), 0);  // as the real signal descriptor
    dir.Write("boat.qlx", CloneText(NoiseImage(5)));
  }
  void TearDown() override {
    close(interrupt[0]);
    close(interrupt[1]);
  }
  // Every device named in `radios` is that radio; the n-th open of a device (from 0) gets
  // the script scripts[n] when there is one.
  Platform Simulated() {
    Platform platform = MakePlatform();
    platform.clock = &fakeClock;
    for (auto& [device, radio] : radios) {
      // Makes the entries for every device now, before any transfer thread runs. The threads then
      // look them up with at() and find(), which leave the maps' structure alone, so opening lines
      // at the same time needs no lock. Radios therefore have to be added before Simulated is
      // called.
      sent[device];
      // Starts the count again for each platform, so scripts[0] applies to the first open of the
      // coming run even when a test runs several commands.
      opens[device] = 0;
    }
    ports.open = [this](const std::string& path, int) {
      LineOpen open;
      const auto radio = radios.find(path);
      if (radio == radios.end()) {
        open.error = 68;
        open.reason = path + ": no such device";
        return open;
      }
      const int n = opens.at(path)++;
      // Opens beyond the end of scripts get a default script. The copy gives each line its own
      // script state.
      const LineScript script = n < static_cast<int>(scripts.size()) ? scripts[n] : LineScript{};
      // Each open of a device reaches the same RadioSimulator, so what a Clone Out stores is there
      // when the next line reads it back.
      open.line = std::make_unique<SimulatedLine>(*radio->second, fakeClock, script, sent.at(path));
      return open;
    };
    stops.descriptor = interrupt[0];
    platform.stops = &stops;
    return platform;
  }
  // Ctrl+C once the lines opened for the n-th time on `radios` devices have brought back
  // their first bytes; those lines wait for it (a few seconds at most), so that every radio is
  // at the same stage when it comes.
  void InterruptOnOpen(int n, int radioCount = 1) {
    // The entries before n are default scripts, so the earlier opens of each device run without a
    // pause.
    scripts.resize(static_cast<size_t>(n) + 1);
    // Each line has a copy of its own, with its own `first`.
    scripts[static_cast<size_t>(n)].afterRead = [this, radioCount, first = true](size_t) mutable {
      if (!first) return;
      first = false;
      // The callback runs on the thread of each transfer, and arrived and interrupted are shared
      // between them.
      std::unique_lock lock(mutex);
      // The last radio expected sends one byte, which stands for one Ctrl+C, and wakes the others.
      // A radio that comes later counts on past radioCount, so no second byte is written.
      if (++arrived == radioCount) {
        EXPECT_EQ(write(interrupt[1], "x", 1), 1);
        interrupted = true;
        everyoneArrived.notify_all();
      }
      // Waiting gives up the lock, so the other radios can arrive. For the one that sent the byte
      // the condition already holds and it goes straight on. The limit of 5 s is real time and
      // keeps the test from hanging if a radio does not get this far.
      everyoneArrived.wait_for(lock, std::chrono::seconds(5), [this] { return interrupted; });
    };
  }
  void AddRadio(const std::string& device, const MemoryImage& memory, RadioFaults faults = {}) {
    // Adding a device again replaces its radio, which the tests with tables of faults use to start
    // each case with a fresh memory.
    radios[device] = std::make_unique<RadioSimulator>(memory, faults);
  }

  // The read end of the pipe a test writes to for Ctrl+C.
  struct PipeStops final : StopSignals {
    int Descriptor() override { return descriptor; }
    int descriptor = -1;
  };

  SharedFakeClock fakeClock;
  PipeStops stops;
  std::map<std::string, std::unique_ptr<RadioSimulator>> radios;
  std::map<std::string, std::string> sent;
  std::map<std::string, std::atomic<int>> opens;
  std::vector<LineScript> scripts;
  int interrupt[2] = {-1, -1};
  std::mutex mutex;
  std::condition_variable everyoneArrived;
  int arrived = 0;
  bool interrupted = false;
};

TEST_F(CliSimulatedCloneTest, FailedOrIncompleteCloneInWritesNoFileAndSaysWhy) {
  // A message counts the blocks that arrived whole: a bad block 7 gives "after block 6". The cases
  // with 0 and 28 blocks are the two ends, and even a transfer that lacks just the last of its 29
  // blocks counts as failed.
  struct Case {
    RadioFaults fault;
    std::string message;
  } cases[] = {
      {{.silent = true}, "no answer from the radio"},
      {{.noEcho = true}, "no echo: nothing came back on the line"},
      {{.badChecksumBlock = 7}, "a frame failed its checks after block 6 of 29"},
      {{.hangUpAfterBlock = 5}, "the radio hung up after block 5 of 29"},
      {{.endAfterBlocks = 0}, "the radio ended the transfer after block 0 of 29"},
      {{.endAfterBlocks = 5}, "the radio ended the transfer after block 5 of 29"},
      {{.endAfterBlocks = 28}, "the radio ended the transfer after block 28 of 29"},
  };
  for (const Case& c : cases) {
    AddRadio("/dev/sim", NoiseImage(9), c.fault);
    const CliRun run = Run({"--clone-in", dir / "boat.qlx", "--port", "/dev/sim"}, Simulated());
    EXPECT_EQ(run.status, 1) << c.message;
    // Where a port problem can explain it, the next step.
    const std::string next = c.fault.noEcho ? "; see: sw7240 --ports" : "";
    EXPECT_EQ(run.err, "sw7240: /dev/sim: Clone In failed: " + c.message + "; " + dir / "boat.qlx" +
                           " was not written" + next + "\n");
    // The file from SetUp was made with seed 5 and the radio holds seed 9, so a partial or
    // complete overwrite would show.
    EXPECT_EQ(dir.Read("boat.qlx"), CloneText(NoiseImage(5))) << c.message;
  }
}

// A Clone Out says why it failed on standard error, as a Clone In does, and one that failed
// after it began sending is kept in the history as what the radio now partly holds.
TEST_F(CliSimulatedCloneTest, AFailedCloneOutSaysWhyAndIsKeptMarkedWithItsBlock) {
  const std::string state = dir / "state";
  StateFolder folder(
      [&](const char* name) {
        return std::string(name) == "SW7240_STATE" ? state.c_str() : nullptr;
      },
      fakeClock);
  // After 5 good blocks the sixth was under way, hence "failed-at-6-of-29" next to a message that
  // says "after block 5". Without an echo no copy is kept.
  struct Case {
    RadioFaults fault;
    std::string message;
    std::string kept;  // the kind of the history's copy; none when empty
  } cases[] = {
      {{.hangUpAfterBlock = 5},
       "the radio hung up after block 5 of 29",
       "to-radio-failed-at-6-of-29"},
      {{.noEcho = true}, "no echo: nothing came back on the line; see: sw7240 --ports", ""},
  };
  for (const Case& c : cases) {
    // Empties the history between the cases, so the counts below are those of one run.
    std::filesystem::remove_all(state);
    AddRadio("/dev/sim", BlankImage(), c.fault);
    Platform platform = Simulated();
    platform.stateFolder = &folder;
    const CliRun run = Run({"--clone-out", dir / "boat.qlx", "--port", "/dev/sim"}, platform);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, "sw7240: /dev/sim: Clone Out failed: " + c.message + "\n");
    const std::vector<KeptCopy> copies = folder.List();
    if (c.kept.empty()) {
      EXPECT_TRUE(copies.empty()) << c.message;
      continue;
    }
    ASSERT_EQ(copies.size(), 1u) << c.message;
    EXPECT_EQ(copies[0].kind, c.kept);
    // The copy holds the complete file that was being sent, not just the blocks the radio took.
    EXPECT_EQ(dir.Read(copies[0].path.substr(dir.path().size() + 1)), CloneText(NoiseImage(5)));
  }
}

TEST_F(CliSimulatedCloneTest, VerifyListsTheCellsTheRadioHoldsOtherwise) {
  MemoryImage changed = NoiseImage(5);
  // Flipping a bit makes the byte differ whatever the noise put there; setting it might change
  // nothing.
  changed.WriteByte(0x22, changed.ReadByte(0x22) ^ 0x08);  // channel 1: INT inhibit
  AddRadio("/dev/sim", BlankImage());
  // The radio stores the Clone Out, then answers the read-back with another memory.
  RadioSimulator other(changed, {});
  const Bytes request = RequestFrame(kCloneInRequest, "14280001");
  scripts.resize(2);
  // What Receive returns begins with the echo of the request. That part is cut off, so the script
  // holds just the answer. It belongs to the second open, the read-back; the first, the Clone Out,
  // keeps its default script.
  scripts[1].answer = other.Receive(request).substr(request.size());
  const CliRun run =
      Run({"--clone-out", dir / "boat.qlx", "--port", "/dev/sim", "--verify"}, Simulated());
  EXPECT_EQ(run.status, 1);
  // The simulated radio did store the file correctly. The difference the command reports comes
  // from the scripted answer alone.
  EXPECT_EQ(radios["/dev/sim"]->Memory().Raw(), NoiseImage(5).Raw());
  EXPECT_TRUE(
      run.out.starts_with("/dev/sim: Clone Out done, but the radio differs from what was "
                          "written:\n  screen int, row 1 (CH No. 1), CH INH: "))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "\n  byte 0x0022: ")) << run.out;
  EXPECT_EQ(run.err, "sw7240: /dev/sim: the radio differs from what was written\n");
}

TEST_F(CliSimulatedCloneTest, AReportNamedJsonIsWrittenAsJson) {
  AddRadio("/dev/sim", WithIdentities(BlankImage(), "2111234560", ""));
  // The last extension decides, in either case of letters: r.JSON is written as JSON, while
  // r.json.csv is CSV although it has json in its name.
  for (const std::string name : {"r.JSON", "r.json.csv"}) {
    const CliRun run = Run(
        {"--clone-in", dir / "in.qlx", "--port", "/dev/sim", "--report", dir / name}, Simulated());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = dir.Read(name);
    if (name.ends_with(".csv")) {
      EXPECT_TRUE(report.starts_with("Port,Direction,Result,")) << report;
      continue;
    }
    const nlohmann::json radio = nlohmann::json::parse(report)["radios"].at(0);
    EXPECT_EQ(radio["port"], "/dev/sim");
    EXPECT_EQ(radio["direction"], "clone-in");
    EXPECT_EQ(radio["result"], "read");
    EXPECT_EQ(radio["dsc_id"], "2111234560");
    EXPECT_EQ(radio["atis_id"], "OFF");
    EXPECT_EQ(radio["file"], dir / "in.qlx");
  }
}

TEST_F(CliSimulatedCloneTest, CtrlCEndsACloneInWithNoFileWritten) {
  AddRadio("/dev/sim", NoiseImage(9));
  InterruptOnOpen(0);
  const CliRun run = Run({"--clone-in", dir / "new.qlx", "--port", "/dev/sim"}, Simulated());
  // Shows that the Ctrl+C was really sent; without it the run would have tested an ordinary Clone
  // In.
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(run.status, 1);
  // The message is matched up to the block number, which this test leaves open.
  EXPECT_TRUE(Contains(run.err, "/dev/sim: Clone In stopped after block ")) << run.err;
  EXPECT_TRUE(Contains(run.err, "; " + dir / "new.qlx" + " was not written")) << run.err;
  EXPECT_EQ(dir.Read("new.qlx"), "<missing>");
}

TEST_F(CliSimulatedCloneTest, CtrlCDoesNotCutACloneOutShort) {
  AddRadio("/dev/sim", BlankImage());
  InterruptOnOpen(0);
  const CliRun run = Run({"--clone-out", dir / "boat.qlx", "--port", "/dev/sim"}, Simulated());
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(run.status, 0) << run.err;
  // Exactly one clone was stored and its memory is complete, so the interrupt neither cut the
  // transfer nor made it start again.
  EXPECT_EQ(radios["/dev/sim"]->ClonesStored(), 1);
  EXPECT_EQ(radios["/dev/sim"]->Memory().Raw(), NoiseImage(5).Raw());
  EXPECT_TRUE(Contains(run.err, "a Clone Out cannot be interrupted")) << run.err;
}

TEST_F(CliSimulatedCloneTest, CtrlCDuringAFleetVerifySaysEveryRadioWasWrittenNoneVerified) {
  constexpr int kRadios = 8;
  std::vector<std::string> words = {"--clone-out", dir / "boat.qlx", "--verify", "--report",
                                    dir / "report.csv"};
  for (int i = 0; i < kRadios; ++i) {
    const std::string device = "/dev/sim" + std::to_string(i);
    // Eight fixed digits and two from 10 + i make the ten an identity needs: radio 0 has
    // 2110000010 and radio 7 has 2110000017.
    AddRadio(device, WithIdentities(BlankImage(), "21100000" + std::to_string(10 + i), ""));
    words.push_back("--port");
    words.push_back(device);
  }
  // All eight radios have to be reading back at the same time. If they ran in turn, the first
  // would wait in vain for the others and the Ctrl+C would not come at this stage.
  InterruptOnOpen(2, kRadios);  // each radio: read first, Clone Out, read back
  const CliRun run = Run(words, Simulated());
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.out,
                       "8 radios: 8 written, 0 verified, 0 failed; reading back "
                       "stopped on 8 radios\n"))
      << run.out;
  // Written and verified are counted apart: stopping the read-back does not take back the writing,
  // yet the exit status is 1 because the verification asked for was not finished.
  EXPECT_EQ(run.err, "sw7240: stopped: 8 of 8 radios written, 0 verified\n");
  for (int i = 0; i < kRadios; ++i) {
    const std::string device = "/dev/sim" + std::to_string(i);
    EXPECT_EQ(radios[device]->ClonesStored(), 1) << device;
    EXPECT_EQ(radios[device]->Memory().Raw(),
              WithIdentities(NoiseImage(5), "21100000" + std::to_string(10 + i), "").Raw());
    EXPECT_TRUE(Contains(run.out, device + ": Clone Out done; kept its DSC ID 21100000" +
                                      std::to_string(10 + i) +
                                      ", ATIS ID OFF; reading back stopped\n"))
        << run.out;
  }
  for (const auto& row : ReportRows(dir.Read("report.csv"))) {
    EXPECT_EQ(row.at("Result"), "written");
    EXPECT_EQ(row.at("Verify"), "stopped");
  }
}

TEST_F(CliSimulatedCloneTest, CtrlCWhileAFleetIsReadFirstWritesNoRadio) {
  std::vector<std::string> words = {"--clone-out", dir / "boat.qlx"};
  for (int i = 0; i < 3; ++i) {
    AddRadio("/dev/sim" + std::to_string(i), BlankImage());
    words.push_back("--port");
    words.push_back("/dev/sim" + std::to_string(i));
  }
  // One arrival is enough here: the first radio to get an answer sends the Ctrl+C, wherever the
  // other two are. None may be written in any case, since writing follows the reading.
  InterruptOnOpen(0);
  const CliRun run = Run(words, Simulated());
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(run.status, 1);
  for (const auto& [device, radio] : radios) {
    EXPECT_EQ(radio->ClonesStored(), 0) << device;
    EXPECT_TRUE(Contains(run.out, device + ": not written: ")) << run.out;
  }
  // Radios that were stopped have a count of their own and are not among the failed ones.
  EXPECT_TRUE(Contains(run.out, "3 radios: 0 written, 0 failed, 3 not written (stopped)\n"))
      << run.out;
}

}  // namespace
}  // namespace sw7240::test
