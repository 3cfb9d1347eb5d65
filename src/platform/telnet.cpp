// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/telnet.h"

namespace sw7240 {

namespace {

// Com-port commands of the client; the server answers each with the same plus 100.
constexpr unsigned char kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                        kPurgeData = 12;
constexpr unsigned char kServerOffset = 100;
constexpr unsigned char kParityNone = 1, kOneStopBit = 1, kPurgeBoth = 3;
constexpr int kSettingCount = 5;

std::string Command(unsigned char verb, unsigned char option) {
  return {static_cast<char>(TelnetCodec::kIac), static_cast<char>(verb), static_cast<char>(option)};
}

std::string ParityName(unsigned char value) {
  switch (value) {
    case 1:
      return "no parity";
    case 2:
      return "odd parity";
    case 3:
      return "even parity";
    case 4:
      return "mark parity";
    case 5:
      return "space parity";
    default:
      return "parity " + std::to_string(value);
  }
}

}  // namespace

TelnetCodec::TelnetCodec(bool comPort, int speed) : comPort_(comPort), speed_(speed) {}

// Marking each option as asked lets Option take the server's later WILL or DO as the answer and
// not acknowledge it again. Com-port control is offered for this side only.
std::string TelnetCodec::Start() {
  std::string out;
  for (const unsigned char option : {kBinary, kSuppressGoAhead}) {
    out += Command(kWill, option) + Command(kDo, option);
    ours_[option].asked = theirs_[option].asked = true;
  }
  if (comPort_) {
    out += Command(kWill, kComPort);
    ours_[kComPort].asked = true;
  }
  return out;
}

// The bytes 01 FF 02 go out as 01 FF FF 02; a single FF would start a command at the server.
std::string TelnetCodec::Escape(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (const char c : data) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) out.push_back(c);
  }
  return out;
}

bool TelnetCodec::Settled() const { return !comPort_ || answers_ == kSettingCount; }

// Each setting is framed as IAC SB COM-PORT, command, value, IAC SE. Only the value is escaped,
// since the framing needs its IAC bytes single.
std::string TelnetCodec::Settings() const {
  std::string out;
  auto sub = [&out](unsigned char command, std::string_view value) {
    out += {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kComPort),
            static_cast<char>(command)};
    out += Escape(value);
    out += {static_cast<char>(kIac), static_cast<char>(kSe)};
  };
  const auto baud = static_cast<unsigned>(speed_);
  // The speed goes as four bytes, highest first: 9600 is 00 00 25 80.
  sub(kSetBaudRate, std::string{static_cast<char>(baud >> 24), static_cast<char>(baud >> 16),
                                static_cast<char>(baud >> 8), static_cast<char>(baud)});
  sub(kSetDataSize, std::string(1, '\x08'));
  sub(kSetParity, std::string(1, static_cast<char>(kParityNone)));
  sub(kSetStopSize, std::string(1, static_cast<char>(kOneStopBit)));
  sub(kPurgeData, std::string(1, static_cast<char>(kPurgeBoth)));
  return out;
}

// The parser's state lives in members, so a command or an escaped FF may be split between two
// calls at any byte.
void TelnetCodec::Feed(std::string_view raw, std::string& data, std::string& reply) {
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    switch (phase_) {
      case Phase::kData:
        if (byte == kIac) {
          phase_ = Phase::kIac;
          break;
        }
        // A server in NVT mode sends CR as CR NUL.
        if (!(afterCr_ && byte == 0 && !theirs_[kBinary].enabled)) data.push_back(c);
        // Kept across calls, so a NUL that opens the next chunk is still matched to its CR. A
        // dropped NUL clears it: CR NUL NUL gives CR NUL.
        afterCr_ = byte == '\r';
        break;
      case Phase::kIac:
        if (byte == kIac) {
          data.push_back(c);
          afterCr_ = false;
          phase_ = Phase::kData;
        } else if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
          verb_ = byte;
          phase_ = Phase::kOption;
        } else if (byte == kSb) {
          sub_.clear();
          phase_ = Phase::kSub;
        } else {
          phase_ = Phase::kData;  // NOP, GA, AYT and the like carry nothing for the line
        }
        break;
      case Phase::kOption:
        Option(verb_, byte, reply);
        phase_ = Phase::kData;
        break;
      case Phase::kSub:
        if (byte == kIac) {
          phase_ = Phase::kSubIac;
        } else if (sub_.size() < 64) {
          sub_.push_back(c);
        }
        break;
      case Phase::kSubIac:
        if (byte == kSe) {
          SubNegotiation();
          phase_ = Phase::kData;
        } else {
          if (sub_.size() < 64) sub_.push_back(c);  // IAC IAC inside: one 0xFF
          phase_ = Phase::kSub;
        }
        break;
    }
  }
}

// WILL and WONT speak of the server's side, DO and DONT of this one, so every option has two
// independent states.
void TelnetCodec::Option(unsigned char verb, unsigned char option, std::string& reply) {
  const bool serverSide = verb == kWill || verb == kWont;
  Side& side = serverSide ? theirs_[option] : ours_[option];
  const bool on = verb == kWill || verb == kDo;
  // Com-port control is accepted only as DO, and only when it was chosen; a server's own WILL for
  // it is refused with DONT.
  const bool wanted = Wanted(option) && (option != kComPort || (comPort_ && !serverSide));
  const bool wasAsked = side.asked;
  side.asked = false;
  if (on) {
    if (!wanted) {
      // Refused once; the server does not ask again for what it was refused.
      if (!side.enabled) reply += Command(serverSide ? kDont : kWont, option);
      side.enabled = false;
      return;
    }
    // WILL BINARY after Start's DO BINARY enables the option silently; the same WILL unasked is
    // answered with DO. A repeat while enabled gets no reply, which prevents a loop.
    if (!side.enabled && !wasAsked) reply += Command(serverSide ? kDo : kWill, option);
    side.enabled = true;
    // The settings wait for the server's DO, and a repeated DO does not send them again.
    if (option == kComPort && !settingsSent_) {
      reply += Settings();
      settingsSent_ = true;
    }
    return;
  }
  // A refusal: answered only when it turns off what was on.
  if (side.enabled && !wasAsked) reply += Command(serverSide ? kDont : kWont, option);
  side.enabled = false;
  // Only a refusal of this side's com-port control makes the server unusable; refusing the other
  // options leaves the session going.
  if (option == kComPort && !serverSide && comPort_ && problem_.empty()) {
    problem_ =
        "the server refuses RFC 2217 com-port control (if its serial port is set up "
        "already, use tcp:// instead)";
  }
}

void TelnetCodec::SubNegotiation() {
  // The first byte is the option and the second the command, so anything shorter cannot be read.
  if (!comPort_ || sub_.size() < 2 || static_cast<unsigned char>(sub_[0]) != kComPort) return;
  const auto command = static_cast<unsigned char>(sub_[1]);
  const std::string_view value = std::string_view(sub_).substr(2);
  // An empty value gives -1, which equals no expected setting and so is reported as different.
  auto byte = [&value]() { return value.empty() ? -1 : static_cast<unsigned char>(value[0]); };
  auto differs = [this](const std::string& what) {
    // The first problem found stays; later differences do not overwrite it.
    if (problem_.empty()) problem_ = "the server set its serial port to " + what;
  };
  switch (command) {
    case kServerOffset + kSetBaudRate: {
      if (value.size() != 4) return;
      unsigned baud = 0;
      // Highest byte first: 00 00 25 80 builds up 0, 0, 37, then 37 * 256 + 128 = 9600.
      for (const char c : value) baud = baud << 8 | static_cast<unsigned char>(c);
      if (static_cast<int>(baud) != speed_) {
        differs(std::to_string(baud) + " baud, not " + std::to_string(speed_));
      }
      break;
    }
    case kServerOffset + kSetDataSize:
      if (byte() != 8) differs(std::to_string(byte()) + " data bits, not 8");
      break;
    case kServerOffset + kSetParity:
      if (byte() != kParityNone)
        differs(ParityName(static_cast<unsigned char>(byte())) + ", not none");
      break;
    case kServerOffset + kSetStopSize:
      if (byte() != kOneStopBit)
        differs("stop size " + std::to_string(byte()) + ", not 1 stop bit");
      break;
    case kServerOffset + kPurgeData:
      break;
    default:
      return;  // line and modem state notices and the like
  }
  // An answer with a differing value counts too, so Settled can be true while Problem holds a
  // text; callers need to look at both. A baud answer of the wrong length returned earlier and is
  // not counted.
  ++answers_;
}

}  // namespace sw7240
