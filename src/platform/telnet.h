// SPDX-License-Identifier: GPL-3.0-or-later
// The Telnet side of a network serial server (RFC 854, RFC 2217), without any socket: the
// line's bytes taken out of what the server sends, its commands answered, 0xFF doubled on the
// way out, and the com-port control that sets the server's serial port to the line's speed,
// 8 data bits, no parity and 1 stop bit and purges its buffers.
//
// Options are negotiated so that no two sides loop (RFC 1143 in short): an option that the
// server offers or asks for and that this client does not know is refused once; a refusal of
// something never enabled is not answered. Binary transmission is asked for both ways; a server
// that keeps to NVT gets its CR NUL taken back to CR.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sw7240 {

class TelnetCodec {
 public:
  // comPort: RFC 2217 com-port control (rfc2217://); without it, plain Telnet negotiation.
  TelnetCodec(bool comPort, int speed);

  // What the client sends once connected.
  std::string Start();
  // Takes bytes from the server: appends the line's bytes to `data` and what must be answered
  // to `reply`.
  void Feed(std::string_view raw, std::string& data, std::string& reply);
  // The line's bytes as they go to the server.
  static std::string Escape(std::string_view data);

  // Every setting asked for has been confirmed (at once without com-port control).
  bool Settled() const;
  // Why the server cannot be used: it refuses com-port control or set other values; "" if not.
  const std::string& Problem() const { return problem_; }

  static constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                                 kSb = 250, kSe = 240;
  static constexpr unsigned char kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;

 private:
  enum class Phase { kData, kIac, kOption, kSub, kSubIac };
  struct Side {
    bool enabled = false;
    bool asked = false;  // we asked for it and have no answer yet
  };
  void Option(unsigned char verb, unsigned char option, std::string& reply);
  void SubNegotiation();
  std::string Settings() const;
  static bool Wanted(unsigned char option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
  }

  const bool comPort_;
  const int speed_;
  Phase phase_ = Phase::kData;
  unsigned char verb_ = 0;
  std::string sub_;
  bool afterCr_ = false;
  std::array<Side, 256> ours_{};    // options on this side (WILL/WONT)
  std::array<Side, 256> theirs_{};  // options on the server's side (DO/DONT)
  bool settingsSent_ = false;
  int answers_ = 0;  // of the five settings
  std::string problem_;
};

}  // namespace sw7240
