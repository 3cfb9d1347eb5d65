// SPDX-License-Identifier: GPL-3.0-or-later
// What a port name names: a serial device path, or a network serial server as
// rfc2217://HOST:PORT (Telnet with RFC 2217 com-port control) or tcp://HOST:PORT (the raw
// byte stream of a server whose port is set up already). HOST is a name, an IPv4 address or
// an IPv6 address in brackets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sw7240 {

struct PortName {
  enum Kind { kDevice, kRfc2217, kTcp };
  Kind kind = kDevice;
  std::string text;  // as given
  std::string host;  // without brackets
  int port = 0;
  bool Network() const { return kind != kDevice; }
  // The host as a URL writes it: an IPv6 address in brackets.
  std::string HostText() const;
};

// The name taken apart, or nullopt with `problem` saying why it is neither a device path
// (which has a "/" in it and no "://") nor a valid URL.
std::optional<PortName> ParsePortName(std::string_view text, std::string& problem);

}  // namespace sw7240
