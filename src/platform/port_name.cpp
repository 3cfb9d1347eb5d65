// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/port_name.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace sw7240 {

namespace {

// Takes the text of a port apart and checks it without touching a device or the network.
// ParsePortName first tells a device path from a URL by "://", then reads the scheme, the host and
// the port in turn. The first check that fails fills the caller's problem with the text as given
// and returns nullopt, so a caller never gets a half-checked name. A device path leaves host empty
// and port 0.
constexpr std::string_view kForms =
    "give a device path such as /dev/ttyUSB0, rfc2217://HOST:PORT or tcp://HOST:PORT";

bool IsHostName(std::string_view host) {
  // Letters, digits, hyphens and dots, in labels of at most 63 (RFC 1123).
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') {
    return false;
  }
  size_t label = 0;
  for (const char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    if (++label > 63) return false;
  }
  return true;
}

}  // namespace

std::string PortName::HostText() const {
  // Only an IPv6 address can hold a colon here, since the parser refuses one in a host without
  // brackets: "::1" gives "[::1]", and "radio" stays as it is.
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::optional<PortName> ParsePortName(std::string_view text, std::string& problem) {
  const std::string shown(text);
  PortName name;
  name.text = shown;
  const size_t scheme = text.find("://");
  if (scheme == std::string_view::npos) {
    // A bare word such as "ttyUSB0" is refused here and not taken for a file in the current
    // folder.
    if (text.find('/') == std::string_view::npos) {
      problem = shown + ": not a device path or a URL; " + std::string(kForms);
      return std::nullopt;
    }
    name.kind = PortName::kDevice;
    return name;
  }
  std::string kind(text.substr(0, scheme));
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (kind == "rfc2217") {
    name.kind = PortName::kRfc2217;
  } else if (kind == "tcp") {
    name.kind = PortName::kTcp;
  } else {
    problem = shown + ": unknown kind of port \"" + std::string(text.substr(0, scheme)) +
              "://\"; " + std::string(kForms);
    return std::nullopt;
  }
  std::string_view rest = text.substr(scheme + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view host;
  std::string_view port;
  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      problem = shown + ": an IPv6 address needs its closing \"]\"";
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    in6_addr address{};
    // Copied into a string because inet_pton needs a terminating null, which a view into the
    // middle of the text does not have.
    if (inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) {
      problem = shown + ": \"" + std::string(host) + "\" is not an IPv6 address";
      return std::nullopt;
    }
    rest.remove_prefix(close + 1);
    if (!rest.starts_with(':')) {
      problem = shown + ": the server's port number is missing (HOST:PORT)";
      return std::nullopt;
    }
    port = rest.substr(1);
  } else {
    // Split at the last colon, so "::1:4000" gives the host "::1", whose remaining colons lead to
    // the hint about brackets below.
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
      problem = shown + ": the server's port number is missing (HOST:PORT)";
      return std::nullopt;
    }
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) {
      problem = shown + ": an IPv6 address goes in brackets, as [::1]:PORT";
      return std::nullopt;
    }
    if (!IsHostName(host)) {
      problem = shown + ": \"" + std::string(host) + "\" is not a host name or address";
      return std::nullopt;
    }
  }
  int number = 0;
  const bool digits =
      !port.empty() && port.size() <= 5 &&
      std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (digits) {
    for (const char c : port) number = number * 10 + (c - '0');
  }
  if (!digits || number < 1 || number > 65535) {
    problem = shown + ": \"" + std::string(port) + "\" is not a port number (1 to 65535)";
    return std::nullopt;
  }
  name.host = std::string(host);
  name.port = number;
  return name;
}

}  // namespace sw7240
