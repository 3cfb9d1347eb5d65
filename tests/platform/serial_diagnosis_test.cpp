// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_diagnosis.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/port_name.h"
#include "support/failing_listing.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

namespace fs = std::filesystem;

// A machine in a folder: a USB adapter (ttyUSB0, FTDI, in the dialout group), a second one
// (ttyUSB1, CP2102), a built-in UART (ttyS1) and a port without hardware (ttyS3). Its devices
// belong to group 20 as root, else to the group the test's files get (only root could give
// them another); the surroundings call it dialout.
class FakeMachine {
 public:
  FakeMachine() {
    Adapter("ttyUSB0", "usb1/1-1", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART",
            "usb-FTDI_FT232R_USB_UART_A10K-if00-port0");
    Adapter("ttyUSB1", "usb1/1-2", "cp210x", "10c4", "ea60", "Silicon Labs", "CP2102",
            "usb-Silicon_Labs_CP2102-if00-port0");
    Uart("ttyS1", "4");
    Uart("ttyS3", "0");
  }
  // Missing parent folders are made on the way. The mode is set after writing, so the process's
  // umask cannot take bits from it.
  void File(const std::string& name, const std::string& text, mode_t mode = 0644) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    fs::permissions(p, static_cast<fs::perms>(mode));
  }
  // The target is stored as text and not checked, so a relative one counts from the folder that
  // holds the link, and one that starts with a slash does not lead into the fake machine.
  void Link(const std::string& name, const std::string& target) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
  }
  // Imitates how Linux shows an open file: the name in comm, and a link under fd that points to
  // the device. The device is given as the program sees it (/dev/ttyUSB0), without the fake root
  // in front.
  void Holds(int pid, const std::string& comm, const std::string& device) {
    File("proc/" + std::to_string(pid) + "/comm", comm + "\n");
    Link("proc/" + std::to_string(pid) + "/fd/5", device);
  }
  void Remove(const std::string& name) { fs::remove(dir_ / name); }
  std::string Root() const { return dir_.string(); }
  // Reads the group back from the file instead of assuming 20, since only a run as root can set
  // that one. A failed stat gives 0.
  gid_t DeviceGroup() const {
    struct stat st {};
    return ::stat((dir_ / "dev/ttyUSB0").c_str(), &st) == 0 ? st.st_gid : 0;
  }

 private:
  void Adapter(const std::string& tty, const std::string& usb, const std::string& driver,
               const std::string& vendor, const std::string& product, const std::string& maker,
               const std::string& name, const std::string& byId) {
    // The interface folder repeats the port's name: for usb1/1-1, substr(5) gives 1-1, and the
    // path becomes sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0. The ID files lie two levels
    // higher, in usb1/1-1, as in the real sysfs, so a reader has to climb to find them.
    const std::string device =
        "sys/devices/pci0000:00/" + usb + "/" + usb.substr(5) + ":1.0/" + tty;
    File(device + "/.keep", "");
    File("sys/devices/pci0000:00/" + usb + "/idVendor", vendor + "\n");
    File("sys/devices/pci0000:00/" + usb + "/idProduct", product + "\n");
    File("sys/devices/pci0000:00/" + usb + "/manufacturer", maker + "\n");
    File("sys/devices/pci0000:00/" + usb + "/product", name + "\n");
    fs::create_directories(dir_ / "sys/bus/usb-serial/drivers" / driver);
    Link(device + "/driver", "../../../../../bus/usb-serial/drivers/" + driver);
    // The three steps up lead from sys/class/tty/ttyUSB0 to sys, and substr(4) drops the leading
    // "sys/" that the link has already reached.
    Link("sys/class/tty/" + tty + "/device", "../../../" + device.substr(4));
    Device(tty);
    Link("dev/serial/by-id/" + byId, "../../" + tty);
  }
  void Uart(const std::string& tty, const std::string& type) {
    const std::string device = "sys/devices/platform/serial8250/" + tty;
    File(device + "/.keep", "");
    fs::create_directories(dir_ / "sys/bus/platform/drivers/serial8250");
    // From sys/devices/platform/serial8250/ttyS1, four steps up lead to sys, where the driver
    // folder made above lies.
    Link(device + "/driver", "../../../../bus/platform/drivers/serial8250");
    Link("sys/class/tty/" + tty + "/device", "../../../devices/platform/serial8250/" + tty);
    // The type is what sets the two built-in ports apart: ttyS1 has 4 and is listed, while ttyS3
    // has 0 and must not show up in the report.
    File("sys/class/tty/" + tty + "/type", type + "\n");
    Device(tty);
  }
  // Root's own group would read as "only root may open it": as root, take group 20.
  void Device(const std::string& tty) {
    // A plain file stands in for the device node. Mode 0660 gives nothing to other users, so a
    // user who is not the owner gets in only through the group.
    File("dev/" + tty, "", 0660);
    if (::geteuid() == 0 && ::chown((dir_ / "dev" / tty).c_str(), 0, 20) != 0) {
      ADD_FAILURE() << "chown " << tty;
    }
  }
  test::TempDir tmp_;
  // Must stay below tmp_, because members are initialised in the order they are declared and this
  // one is built from tmp_.
  fs::path dir_ = tmp_ / "machine";
};

// Builds what the diagnosis sees of the system: files come from the fake machine, while
// environment, user, groups, driver answers and network are supplied by functions here, so neither
// real ports nor real servers are touched.
SerialSurroundings Surroundings(const FakeMachine& m, std::vector<gid_t> groups,
                                std::map<std::string, std::string> env = {}) {
  SerialSurroundings w;
  w.root = m.Root();
  // The getenv below returns pointers into this map, so it has to outlive the call. It is shared
  // by the results of this function: a second call replaces the values the first one reads, so use
  // one result at a time.
  static std::map<std::string, std::string> values;
  values = std::move(env);
  w.getenv = [](const char* name) -> const char* {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
  // The cases write the dialout group as 20 and another group as 1000; here they become the
  // devices' group and a group that is surely not it.
  static gid_t dialout;
  dialout = m.DeviceGroup();
  // With a device group of 1000, {1000, 20} becomes {1001, 1000}: the 20 turns into the real
  // group, and the 1000 into one beside it, even where the numbers happen to clash.
  for (gid_t& g : groups) g = g == 20 ? dialout : dialout + 1;
  // With the owner ruled out, the owner's permission bits do not apply and the group list alone
  // decides about access.
  w.uid = ::getuid() + 1;  // never the devices' owner
  w.groups = std::move(groups);
  w.groupName = [](gid_t gid) {
    return gid == dialout ? std::string("dialout") : std::to_string(gid);
  };
  w.self = 1;
  // The fake nodes are plain files, so the diagnosis has to take files for devices here.
  w.filesAreDevices = true;
  // The FTDI adapter takes low-latency mode, the CP2102 refuses it.
  w.lowLatency = [](const std::string& path) {
    LowLatencyProbe probe;
    probe.answer = path.ends_with("ttyUSB0") ? LowLatencyProbe::kTakes : LowLatencyProbe::kRefuses;
    if (probe.answer == LowLatencyProbe::kRefuses) probe.detail = "the driver refuses it";
    return probe;
  };
  // The server on port 4001 answers; any other is refused.
  w.answers = [](const PortName& name) {
    // An empty string means that the server answered; other text is the reason it did not, and
    // appears in the report after "answers: no:".
    return name.port == 4001 ? std::string()
                             : name.text + ": cannot connect to " + name.host + " port " +
                                   std::to_string(name.port) + ": connection refused";
  };
  return w;
}

// One run of the diagnosis. The texts in says must occur in the report and those in never must
// not; their order is not checked, except within a text that spans several lines.
struct Case {
  const char* what;
  std::vector<gid_t> groups;
  std::map<std::string, std::string> env;
  bool held;  // minicom holds ttyUSB0, a stale lock names ttyS1
  bool usable;
  std::vector<const char*> says;
  std::vector<const char*> never;
};

TEST(DiagnoseSerialPorts, TellsWhatEachPortIsAndWhatToDo) {
  // COM1 to COM3 default to ttyUSB0 to ttyUSB2 where those exist; as ttyUSB2 is missing, COM3
  // falls back to ttyS2, which is not there either. Devices that no COM name covers come under
  // "Other serial devices", so ttyUSB0 moves there once SW7240_COM1 names a server.
  const Case cases[] = {
      {"not in dialout",
       {1000},
       {},
       false,
       false,
       {"COM1: /dev/ttyUSB0 (the default: /dev/ttyUSB0 is there; SW7240_COM1 is not set)",
        "present: yes, USB serial adapter, driver ftdi_sio, USB 0403:6001 FTDI FT232R USB UART",
        "stable name: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0",
        "denied: only the group dialout may open it", "sudo usermod -aG dialout $USER",
        "then log out and in again", "COM2: /dev/ttyUSB1 (the default: /dev/ttyUSB1 is there",
        "COM3: /dev/ttyS2 (the default: there is no /dev/ttyUSB2; SW7240_COM3 is not set)\n"
        "  present: no such device\n  usable: no",
        "Other serial devices:\n/dev/ttyS1\n  present: yes, built-in serial port, driver "
        "serial8250",
        "to use it as COM1: SW7240_COM1=/dev/ttyS1 sw7240"},
       {"usable: yes", "/dev/ttyS3"}},
      {"in dialout",
       {1000, 20},
       {},
       false,
       true,
       {"COM1: /dev/ttyUSB0",
        "low latency: yes, the driver takes it (on for each transfer, then put back)\n"
        "  access: you may open it\n  in use: no\n  usable: yes",
        "COM2: /dev/ttyUSB1 (the default: /dev/ttyUSB1 is there; SW7240_COM2 is not set)\n"
        "  present: yes, USB serial adapter, driver cp210x",
        "low latency: no, the driver refuses it; received bytes wait for the adapter's latency "
        "timer"},
       {"denied", "low latency: not known"}},
      {"network servers and a name that is neither",
       {1000, 20},
       {{"SW7240_COM1", "rfc2217://bench-pc:4001"},
        {"SW7240_COM2", "tcp://[::1]:4002"},
        {"SW7240_COM3", "ttyUSB0"}},
       false,
       true,
       {"COM1: rfc2217://bench-pc:4001 (from SW7240_COM1)\n"
        "  network serial server: host bench-pc, port 4001, Telnet with RFC 2217 com-port "
        "control (4800 baud 8N1 set for each transfer)\n  answers: yes\n  usable: yes",
        "COM2: tcp://[::1]:4002 (from SW7240_COM2)\n"
        "  network serial server: host [::1], port 4002, raw TCP (the server's serial port must "
        "be set to 4800 baud 8N1)\n"
        "  answers: no: tcp://[::1]:4002: cannot connect to ::1 port 4002: connection refused\n"
        "  usable: no",
        "COM3: ttyUSB0 (from SW7240_COM3)\n  ttyUSB0: not a device path or a URL",
        "\n/dev/ttyUSB0\n  present: yes, USB serial adapter"},
       {}},
      {"held, and an adapter on another name",
       {1000, 20},
       {{"SW7240_COM2", "/dev/ttyS1"}},
       true,
       true,
       {"in use: pid 4242 (minicom): has it open\n  usable: no",
        "COM2: /dev/ttyS1 (from SW7240_COM2)",
        "in use: pid 99999: stale lock file /var/lock/LCK..ttyS1 of a program that is gone",
        "COM3: /dev/ttyS2", "/dev/ttyUSB1\n  present: yes, USB serial adapter, driver cp210x",
        "SW7240_COM1=/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0 sw7240"},
       {}},
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps the process and the lock file of a held case out of the
    // others.
    FakeMachine m;
    // Pid 4242 has an entry in the fake proc and so counts as running. Pid 99999 has none, which
    // makes its lock on ttyS1 stale.
    if (c.held) {
      m.Holds(4242, "minicom", "/dev/ttyUSB0");
      m.File("var/lock/LCK..ttyS1", "     99999\n");
    }
    const PortsReport report = DiagnoseSerialPorts(Surroundings(m, c.groups, c.env));
    EXPECT_EQ(report.anyUsable, c.usable) << c.what << "\n" << report.text;
    for (const char* text : c.says) {
      EXPECT_NE(report.text.find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                           << report.text;
    }
    for (const char* text : c.never) {
      EXPECT_EQ(report.text.find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                           << report.text;
    }
  }
}

// Listings that fail are said where they leave a gap, never read as "none" or "no".
TEST(DiagnoseSerialPorts, AListingThatFailsIsSaid) {
  FakeMachine m;
  // The port really is held, so "in use: no" would be a wrong answer and not just a vague one; the
  // last condition below rules it out.
  m.Holds(4242, "minicom", "/dev/ttyUSB0");
  const SerialSurroundings w = Surroundings(m, {20});
  const std::string root = m.Root();
  // The lambda's three conditions come back as one status: 0 when they all hold, 2 when the filter
  // could not be installed, which skips the test instead of failing it.
  const int status = test::RunWithFailingListings(EIO, [&] {
    const PortsReport report = DiagnoseSerialPorts(w);
    return report.text.find("in use: not known (cannot list " + root +
                            "/proc: Input/output error)") != std::string::npos &&
           report.text.find("Other serial devices:\n  cannot list " + root +
                            "/dev: Input/output error; some may be missing here\n") !=
               std::string::npos &&
           report.text.find("in use: no\n") == std::string::npos;
  });
  if (status == 2) GTEST_SKIP() << "the kernel refused the seccomp filter";
  EXPECT_EQ(status, 0);
}

// The real machine, with a pseudo-terminal as COM1: there, no driver to tell of, openable.
TEST(DiagnoseSerialPorts, ThisMachineWithAPseudoTerminal) {
  int master = -1;
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  SerialSurroundings w = RealSerialSurroundings();
  const std::string pty = name;
  // Captures pty by reference, so pty must live as long as w is used. Other variables read as
  // unset, which keeps the tester's own SW7240 settings out of the result.
  w.getenv = [&](const char* variable) -> const char* {
    return std::string(variable) == "SW7240_COM1" ? pty.c_str() : nullptr;
  };
  const PortsReport report = DiagnoseSerialPorts(w);
  EXPECT_TRUE(report.anyUsable) << report.text;
  EXPECT_NE(report.text.find("COM1: " + pty + " (from SW7240_COM1)\n  present: yes, no driver"),
            std::string::npos)
      << report.text;
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace sw7240
