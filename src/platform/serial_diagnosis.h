// SPDX-License-Identifier: GPL-3.0-or-later
// What `sw7240 --ports` tells a user about the serial ports: for COM1 to COM3 the device
// chosen and why, whether it is there, what it is, whether this user may open it and whether
// another program holds it; for a network serial server the host and port and whether it
// answers; then every other serial device present.
//
// Everything is read from /sys, /dev, /proc and the lock folders under one root folder, and
// the user's identity is handed in, so that tests run it over a tree of their own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_name.h"
#include "platform/serial_port.h"

namespace sw7240 {

struct SerialSurroundings {
  std::string root = "/";  // where /sys, /dev, /proc, /var/lock and /run/lock are
  EnvironmentLookup getenv;
  uid_t uid = 0;
  std::vector<gid_t> groups;  // the user's groups in this session, the primary one among them
  std::function<std::string(gid_t)> groupName;
  pid_t self = 0;  // this process, which holds nothing worth naming
  // A test's tree has plain files where the real /dev has device nodes.
  bool filesAreDevices = false;
  // Whether a serial device's driver takes low-latency mode (ProbeLowLatency on the real
  // machine); not asked when unset.
  std::function<LowLatencyProbe(const std::string& path)> lowLatency;
  // Connects to a network serial server as a transfer would and leaves again: "" when it
  // answers, else why not (OpenNetworkLine on the real machine).
  std::function<std::string(const PortName& name)> answers;
};

// The surroundings of this process on this machine.
SerialSurroundings RealSerialSurroundings();

// A program that holds a serial device open, or a lock file that names one.
struct SerialHolder {
  pid_t pid = 0;
  std::string name;
  std::string how;     // "has it open", "lock file /var/lock/LCK..ttyUSB0"
  bool stale = false;  // a lock file left behind, which keeps nobody out
};

// What was found of one serial device.
struct SerialDeviceFacts {
  std::string path;  // as the user names it: /dev/ttyUSB0
  std::string name;  // the kernel's: ttyUSB0
  bool present = false;
  std::string notDevice;    // why what is there is no serial device
  std::string kind;         // "USB serial adapter, driver ftdi_sio, USB 0403:6001 FTDI FT232R"
  bool noHardware = false;  // a built-in port whose driver found no UART
  bool pseudo = false;      // no driver behind it: a pseudo-terminal, shared by design
  std::string stableName;   // /dev/serial/by-id/...
  bool mayOpen = false;
  std::string denied;  // why not, and what to do
  std::vector<SerialHolder> holders;
  std::string holdersUnknown;  // why the processes that hold it could not all be looked at
  std::string lowLatency;      // whether the adapter takes low-latency mode; "" when not asked
  bool Usable() const;
};

// What was found of one of COM1-COM3.
struct PortFacts {
  int port = 1;
  std::string setting;  // the device or network server used
  std::string why;      // "from SW7240_COM1", "the default: ..."
  std::string problem;  // why the setting names nothing that can be used; "" when it does
  std::optional<PortName> network;  // a network serial server
  std::string answer;               // for a network server: "" when it answers, else why not
  std::optional<SerialDeviceFacts> device;  // for a device
  bool usable = false;
};

struct PortsReport {
  std::string text;
  bool anyUsable = false;  // at least one of COM1-3 may be opened now
  // What the text tells, as data.
  std::vector<PortFacts> ports;           // COM1-COM3
  std::vector<SerialDeviceFacts> others;  // the other serial devices, in the text's order
};

PortsReport DiagnoseSerialPorts(const SerialSurroundings& where);

}  // namespace sw7240
