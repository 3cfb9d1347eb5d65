// SPDX-License-Identifier: GPL-3.0-or-later
// Port names, the Telnet side of a network serial server, and network lines against servers
// in the test's own process on 127.0.0.1.
#include "platform/network_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/descriptor_line.h"
#include "platform/port_name.h"
#include "platform/telnet.h"

namespace sw7240 {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

constexpr int kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr int kComPort = 44;

TEST(PortNameTest, DevicesAndUrlsAndWhatIsNeither) {
  struct Case {
    std::string text;
    PortName::Kind kind;
    std::string host;
    int port;
  };
  const Case good[] = {
      {"/dev/ttyUSB0", PortName::kDevice, "", 0},
      {"./pty", PortName::kDevice, "", 0},
      {"rfc2217://bench-pc:4001", PortName::kRfc2217, "bench-pc", 4001},
      {"RFC2217://10.0.0.7:2000/", PortName::kRfc2217, "10.0.0.7", 2000},
      {"tcp://[::1]:65535", PortName::kTcp, "::1", 65535},
  };
  for (const Case& c : good) {
    std::string problem;
    const std::optional<PortName> name = ParsePortName(c.text, problem);
    ASSERT_TRUE(name) << c.text << ": " << problem;
    EXPECT_EQ(name->kind, c.kind) << c.text;
    EXPECT_EQ(name->host, c.host) << c.text;
    EXPECT_EQ(name->port, c.port) << c.text;
  }
  const std::pair<std::string, std::string> bad[] = {
      {"ttyUSB0",
       "ttyUSB0: not a device path or a URL; give a device path such as "
       "/dev/ttyUSB0, rfc2217://HOST:PORT or tcp://HOST:PORT"},
      {"",
       ": not a device path or a URL; give a device path such as /dev/ttyUSB0, "
       "rfc2217://HOST:PORT or tcp://HOST:PORT"},
      {"telnet://radio:23",
       "telnet://radio:23: unknown kind of port \"telnet://\"; give a device "
       "path such as /dev/ttyUSB0, rfc2217://HOST:PORT or tcp://HOST:PORT"},
      {"tcp://radio", "tcp://radio: the server's port number is missing (HOST:PORT)"},
      {"tcp://radio:0", "tcp://radio:0: \"0\" is not a port number (1 to 65535)"},
      {"tcp://radio:65536", "tcp://radio:65536: \"65536\" is not a port number (1 to 65535)"},
      {"tcp://radio:40x", "tcp://radio:40x: \"40x\" is not a port number (1 to 65535)"},
      {"tcp://::1:4000", "tcp://::1:4000: an IPv6 address goes in brackets, as [::1]:PORT"},
      {"tcp://[::1:4000", "tcp://[::1:4000: an IPv6 address needs its closing \"]\""},
      {"tcp://[radio]:4000", "tcp://[radio]:4000: \"radio\" is not an IPv6 address"},
      {"tcp://:4000", "tcp://:4000: \"\" is not a host name or address"},
      {"tcp://ra dio:4000", "tcp://ra dio:4000: \"ra dio\" is not a host name or address"},
      {"tcp://radio:4000/x", "tcp://radio:4000/x: \"4000/x\" is not a port number (1 to 65535)"},
  };
  for (const auto& [text, message] : bad) {
    std::string problem;
    EXPECT_FALSE(ParsePortName(text, problem)) << text;
    EXPECT_EQ(problem, message);
  }
}

// The client side of the negotiation, byte for byte: what it asks for, what it refuses, and
// what it makes of the server's answers.
TEST(TelnetCodecTest, NegotiatesComPortControlAndRefusesWhatItDoesNotKnow) {
  TelnetCodec codec(true, 4800);
  EXPECT_EQ(codec.Start(), Bytes({kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3, kIac,
                                  kWill, kComPort}));
  EXPECT_FALSE(codec.Settled());

  std::string data;
  std::string reply;
  // The server agrees to binary both ways, offers echo and asks for the terminal type: both
  // refused, once each; a refusal of what was never on is not answered.
  codec.Feed(Bytes({kIac, kDo, 0, kIac, kWill, 0, kIac, kWill, 1, kIac, kDo, 24, kIac, kWont, 5}),
             data, reply);
  EXPECT_EQ(reply, Bytes({kIac, kDont, 1, kIac, kWont, 24}));
  EXPECT_EQ(data, "");
  reply.clear();
  // Com-port control accepted: the settings go out, 4800 baud 8N1 and a purge of both buffers.
  codec.Feed(Bytes({kIac, kDo, kComPort}), data, reply);
  EXPECT_EQ(reply, Bytes({kIac, kSb, kComPort, 1,  0, 0,    0x12, 0xC0, kIac, kSe,  // baud
                          kIac, kSb, kComPort, 2,  8, kIac, kSe,                    // data bits
                          kIac, kSb, kComPort, 3,  1, kIac, kSe,                    // no parity
                          kIac, kSb, kComPort, 4,  1, kIac, kSe,                    // 1 stop bit
                          kIac, kSb, kComPort, 12, 3, kIac, kSe}));                 // purge
  reply.clear();
  // Answers come in pieces, with a line-state notice between them and data around them.
  const std::string answers = Bytes(
      {0xFE, kIac, kSb,  kComPort, 101,  0,    0,        0x12, 0xC0, kIac, kSe, kIac, kSb, kComPort,
       106,  0x60, kIac, kSe,      kIac, kSb,  kComPort, 102,  8,    kIac, kSe, kIac, kSb, kComPort,
       103,  1,    kIac, kSe,      kIac, kSb,  kComPort, 104,  1,    kIac, kSe, kIac, kSb, kComPort,
       112,  3,    kIac, kSe,      kIac, kIac, 0x0D,     0x00, 0xFD});
  for (size_t i = 0; i < answers.size(); i += 3) codec.Feed(answers.substr(i, 3), data, reply);
  EXPECT_EQ(reply, "");
  EXPECT_TRUE(codec.Settled());
  EXPECT_EQ(codec.Problem(), "");
  EXPECT_EQ(data, Bytes({0xFE, 0xFF, 0x0D, 0x00, 0xFD})) << "binary: CR NUL stays as it is";
  EXPECT_EQ(TelnetCodec::Escape(Bytes({0xFE, 0xFF, 0xFD})), Bytes({0xFE, 0xFF, 0xFF, 0xFD}));
}

TEST(TelnetCodecTest, AServerThatSetsOtherValuesOrRefusesIsNotUsed) {
  struct Case {
    std::string answer;
    std::string problem;
  };
  const Case cases[] = {
      {Bytes({kIac, kSb, kComPort, 101, 0, 0, 0x25, 0x80, kIac, kSe}),
       "the server set its serial port to 9600 baud, not 4800"},
      {Bytes({kIac, kSb, kComPort, 102, 7, kIac, kSe}),
       "the server set its serial port to 7 data bits, not 8"},
      {Bytes({kIac, kSb, kComPort, 103, 3, kIac, kSe}),
       "the server set its serial port to even parity, not none"},
      {Bytes({kIac, kSb, kComPort, 104, 2, kIac, kSe}),
       "the server set its serial port to stop size 2, not 1 stop bit"},
      {Bytes({kIac, kDont, kComPort}),
       "the server refuses RFC 2217 com-port control (if its serial port is set up already, use "
       "tcp:// instead)"},
  };
  for (const Case& c : cases) {
    TelnetCodec codec(true, 4800);
    codec.Start();
    std::string data;
    std::string reply;
    codec.Feed(Bytes({kIac, kDo, kComPort}) + c.answer, data, reply);
    EXPECT_EQ(codec.Problem(), c.problem);
  }
  // Without com-port control (a plain Telnet server) nothing waits for settings; a server
  // that keeps to NVT has its CR NUL taken back to CR.
  TelnetCodec plain(false, 4800);
  EXPECT_TRUE(plain.Settled());
  std::string data;
  std::string reply;
  plain.Feed(Bytes({kIac, kWont, 0, 0x0D, 0x00, 0x41}), data, reply);
  EXPECT_EQ(data, Bytes({0x0D, 0x41}));
}

// A server on 127.0.0.1 for one test: a listening socket, and what the test does with the
// connection it accepts, on a thread of its own.
class LocalServer {
 public:
  explicit LocalServer(bool listen = true) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (listen) ::listen(fd_, 4);
  }
  ~LocalServer() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  // Accepts one connection and hands it to `serve`, which owns it.
  template <typename F>
  void Serve(F serve) {
    thread_ = std::thread([this, serve] {
      const int client = accept(fd_, nullptr, nullptr);
      if (client >= 0) serve(client);
    });
  }
  PortName Name(PortName::Kind kind) const {
    PortName name;
    name.kind = kind;
    name.host = "127.0.0.1";
    name.port = port_;
    name.text = std::string(kind == PortName::kTcp ? "tcp" : "rfc2217") +
                "://127.0.0.1:" + std::to_string(port_);
    return name;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

std::string ReadFor(int fd, int ms) {
  std::string got;
  char buffer[512];
  pollfd in{fd, POLLIN, 0};
  while (poll(&in, 1, ms) > 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(NetworkLineTest, ConnectsNegotiatesAndCarriesTheLineBothWays) {
  LocalServer server;
  std::string heard;
  server.Serve([&heard](int client) {
    // An RFC 2217 server of a few lines: takes com-port control, confirms each setting, then
    // echoes the line, 0xFF doubled, until the client goes.
    heard = ReadFor(client, 200);
    std::string answer = Bytes({kIac, kDo, kComPort, kIac, kWill, 99});
    for (const int command : {101, 102, 103, 104, 112}) {
      answer += Bytes({kIac, kSb, kComPort, command});
      answer += command == 101 ? Bytes({0, 0, 0x12, 0xC0}) : Bytes({command == 102 ? 8 : 1});
      if (command == 112) answer.back() = 3;
      answer += Bytes({kIac, kSe});
    }
    (void)!write(client, answer.data(), answer.size());
    char buffer[256];
    for (ssize_t n; (n = read(client, buffer, sizeof buffer)) > 0;) {
      (void)!write(client, buffer, static_cast<size_t>(n));
    }
    close(client);
  });
  LineOpen open = OpenNetworkLine(server.Name(PortName::kRfc2217), 4800, -1, 2000);
  ASSERT_TRUE(open.line) << open.reason;
  const std::string frame = Bytes({0xFE, 0xFE, 0xEE, 0xEF, 0xFF, 0xFD});
  EXPECT_EQ(open.line->Send(frame, 1000).status, LineStatus::kOk);
  std::string got;
  EXPECT_EQ(open.line->Receive(got, frame.size(), 100, 1000, -1).status, LineStatus::kOk);
  EXPECT_EQ(got, frame);
  open.line.reset();
  EXPECT_TRUE(heard.find(Bytes({kIac, kWill, kComPort})) != std::string::npos);
}

TEST(NetworkLineTest, ServersThatCannotBeUsedAreToldByHostPortAndReason) {
  {
    LocalServer closed(false);  // bound, not listening: refused
    const LineOpen open = OpenNetworkLine(closed.Name(PortName::kTcp), 4800, -1, 1000);
    EXPECT_FALSE(open.line);
    EXPECT_EQ(open.reason,
              closed.Name(PortName::kTcp).text + ": cannot connect to 127.0.0.1 port " +
                  std::to_string(closed.Name(PortName::kTcp).port) + ": connection refused");
  }
  {
    LocalServer silent;  // accepts (the backlog does) and never answers
    const auto start = std::chrono::steady_clock::now();
    const LineOpen open = OpenNetworkLine(silent.Name(PortName::kRfc2217), 4800, -1, 300);
    EXPECT_FALSE(open.line);
    EXPECT_TRUE(open.reason.ends_with(": connected to 127.0.0.1 port " +
                                      std::to_string(silent.Name(PortName::kRfc2217).port) +
                                      ", but the server did not confirm its serial settings "
                                      "within 300 ms (time-out)"))
        << open.reason;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  {
    LocalServer dropping;  // takes the connection and closes it
    dropping.Serve([](int client) { close(client); });
    const LineOpen open = OpenNetworkLine(dropping.Name(PortName::kRfc2217), 4800, -1, 1000);
    EXPECT_FALSE(open.line);
    // Closed or reset, depending on whether the client's first bytes were on their way.
    EXPECT_TRUE(open.reason.ends_with("the server closed the connection") ||
                open.reason.ends_with("the server dropped the connection"))
        << open.reason;
  }
  PortName unknown;
  unknown.kind = PortName::kTcp;
  unknown.host = "no-such-host.invalid";
  unknown.port = 4000;
  unknown.text = "tcp://no-such-host.invalid:4000";
  const LineOpen lookup = OpenNetworkLine(unknown, 4800, -1, 1000);
  EXPECT_FALSE(lookup.line);
  EXPECT_TRUE(lookup.reason.starts_with(
      "tcp://no-such-host.invalid:4000: cannot find the host no-such-host.invalid: "))
      << lookup.reason;
}

// A stop asked for while a server keeps the client waiting ends the connecting at once.
TEST(NetworkLineTest, AStopWhileConnectingActsAtOnce) {
  LocalServer silent;
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  std::thread stop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!write(wake[1], "x", 1);
  });
  const auto start = std::chrono::steady_clock::now();
  const LineOpen open = OpenNetworkLine(silent.Name(PortName::kRfc2217), 4800, wake[0], 5000);
  const auto took = std::chrono::steady_clock::now() - start;
  stop.join();
  EXPECT_FALSE(open.line);
  EXPECT_TRUE(open.stopped);
  EXPECT_LT(took, std::chrono::seconds(1));
  close(wake[0]);
  close(wake[1]);
}

// A server that drops the connection in the middle: the line says so, after the bytes that
// came before.
TEST(NetworkLineTest, ADropMidTransferEndsTheLine) {
  LocalServer server;
  server.Serve([](int client) {
    (void)!write(client, "\xFE\xFE", 2);
    close(client);
  });
  LineOpen open = OpenNetworkLine(server.Name(PortName::kTcp), 4800, -1, 1000);
  ASSERT_TRUE(open.line) << open.reason;
  std::string got;
  const LineResult result = open.line->Receive(got, 10, 100, 2000, -1);
  EXPECT_EQ(result.status, LineStatus::kClosed);
  EXPECT_EQ(result.reason, "the server closed the connection");
  EXPECT_EQ(got, "\xFE\xFE");
}

}  // namespace
}  // namespace sw7240
