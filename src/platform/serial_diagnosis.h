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

struct PortsReport {
  std::string text;
  bool anyUsable = false;  // at least one of COM1-3 may be opened now
};

PortsReport DiagnoseSerialPorts(const SerialSurroundings& where);

}  // namespace sw7240
