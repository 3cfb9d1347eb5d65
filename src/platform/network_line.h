// SPDX-License-Identifier: GPL-3.0-or-later
// Clone lines to network serial servers (ser2net, device servers): rfc2217://HOST:PORT, a
// Telnet connection whose com-port control (RFC 2217) sets the server's serial port to the
// line's speed, 8 data bits, no parity and 1 stop bit and purges its buffers; tcp://HOST:PORT,
// the raw byte stream of a server whose port is set up already.
//
// Connecting is bounded: the name is looked up, the connection made and the settings
// confirmed within the time given (5 seconds), or the open fails naming the host, the port
// and the reason (refused, unreachable, name not found, time-out). A stop asked for on the
// wake descriptor ends it at once, even while a name server is slow to answer. Once open the
// line waits as a serial device does (descriptor_line.h), at the line's speed.
#pragma once

#include <string>

#include "platform/line.h"
#include "platform/port_name.h"

namespace sw7240 {

inline constexpr int kConnectTimeoutMs = 5000;

LineOpen OpenNetworkLine(const PortName& name, int speed, int wakeFd,
                         int timeoutMs = kConnectTimeoutMs);

}  // namespace sw7240
