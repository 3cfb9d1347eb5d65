// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/clone_frames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "files/clone_file.h"

namespace sw7240 {
namespace {

using namespace std::string_literals;

// Checks the bytes of the clone protocol without a line or a radio. Frames are built and compared
// byte for byte; then the way back is followed: FrameReceiver cuts frames out of arriving bytes,
// ClassifyFrame finds the known head and drops what stands before it, and CheckedBlock accepts the
// remaining data record if it fits the block that is due. Expected bytes are written as
// hexadecimal text, which this helper turns into bytes.
Bytes Hex(const std::string& text) { return HexDecode(text).value(); }

TEST(CloneFramesTest, ProgramFramesAreByteExact) {
  // The eight digits are packed two to a byte: "14280001" travels as 14 28 00 01, which makes a
  // frame of ten bytes.
  EXPECT_EQ(HexEncode(RequestFrame(kCloneInRequest, "14280001")), "FEFEEEEFE214280001FD");
  EXPECT_EQ(HexEncode(RequestFrame(kCloneOutRequest, "14280001")), "FEFEEEEFE314280001FD");
  EXPECT_EQ(HexEncode(ProgramFrame(kCloneEnd)), "FEFEEEEFE5FD");

  // Block 2 of sixteen bytes 0x00..0x0F: 00 10 10 <bytes> and the checksum 256 - (0x20 + 0x78).
  Bytes data;
  for (int i = 0; i < 16; ++i) data.push_back(static_cast<char>(i));
  const Bytes frame = DataFrame(kRadioAddress, kProgramAddress, 0x0010, data);
  // The record travels as hexadecimal text, two characters to a byte: 2 address bytes, 1 length,
  // 16 data and 1 checksum make 20 bytes, so 40 characters. With five bytes of head and the
  // closing FD that is 46.
  EXPECT_EQ(frame.size(), 46u);
  // The middle part is joined on as characters and must not go through Hex(), unlike the head and
  // the end.
  EXPECT_EQ(frame, Hex("FEFEEEEFE4") + "001010000102030405060708090A0B0C0D0E0F68" + Hex("FD"));
  const Bytes record = DataRecord(0x01C0, Bytes(16, '\xFF'));
  unsigned sum = 0;
  // The checksum brings the sum of the whole record to a multiple of 256. Here 01 + C0 + 10 is 209
  // and sixteen times FF is 4080, together 4289, which leaves 193; the checksum must therefore be
  // 63.
  for (char b : record) sum += static_cast<unsigned char>(b);
  EXPECT_EQ(sum % 256, 0u);
  EXPECT_EQ(HexEncode(record.substr(0, 3)), "01C010");
}

TEST(CloneFramesTest, ReceiverCutsFramesOutOfTheStream) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // hexadecimal text of each arrival
    std::vector<std::string> frames;  // frames taken, one per call, in order
    size_t left;                      // bytes still buffered afterwards
  };
  // A frame runs from the first FE to the next FD. An FD among the noise before that FE ends
  // nothing, and noise after the last frame is gone once no further frame is found. Bytes that
  // follow a stray FE stay in the frame, to be cut off later by ClassifyFrame.
  const Case cases[] = {
      {"whole", {"FEFEEFEEE5FD"}, {"FEFEEFEEE5FD"}, 0},
      {"split across reads", {"FEFE", "EFEE", "E5", "FD"}, {"FEFEEFEEE5FD"}, 0},
      {"noise before is dropped", {"0055AAFD13FEFEEFEEE5FD"}, {"FEFEEFEEE5FD"}, 0},
      {"two packed together", {"FEFEEFEEE5FDFEFEEEEFE5FD"}, {"FEFEEFEEE5FD", "FEFEEEEFE5FD"}, 0},
      {"a stray 0xFE stays in front", {"FE13FEFEEFEEE5FD"}, {"FE13FEFEEFEEE5FD"}, 0},
      {"incomplete waits", {"FEFEEFEE"}, {}, 4},
      {"noise after a frame", {"FEFEEFEEE5FD0102"}, {"FEFEEFEEE5FD"}, 0},
  };
  for (const Case& c : cases) {
    FrameReceiver receiver;
    // All the chunks are in before the first frame is taken, so packed frames must come out one
    // per call.
    for (const std::string& chunk : c.chunks) receiver.Append(Hex(chunk));
    std::vector<std::string> taken;
    while (std::optional<Bytes> frame = receiver.TakeFrame()) taken.push_back(HexEncode(*frame));
    EXPECT_EQ(taken, c.frames) << c.name;
    EXPECT_EQ(receiver.Buffered(), c.left) << c.name;
  }
}

TEST(CloneFramesTest, ReceiverStaysBoundedAndKeepsTheFrameAfterAFlood) {
  FrameReceiver receiver;
  receiver.Append(Bytes(5000, '\xFE'));
  EXPECT_LE(receiver.Buffered(), FrameReceiver::kCapacity);
  // Filling up with 0xFE and no end of frame: room is made by giving up old bytes.
  EXPECT_GT(receiver.Room(), 0u);
  // The buffer has just been flooded, so these six bytes must push out old ones instead of being
  // refused.
  receiver.Append(Hex("FEFEEFEEE5FD"));
  const std::optional<Bytes> frame = receiver.TakeFrame();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(ClassifyFrame(*frame).kind, FrameKind::kRadioCloneEnd);
  // However many FE bytes stand in front, the cut begins at the addresses.
  EXPECT_EQ(ClassifyFrame(*frame).cut, Hex("EFEEE5FD"));

  // A frame that never ends: memory stays bounded however much arrives.
  FrameReceiver endless;
  for (int i = 0; i < 100; ++i) {
    // The leading FE makes each arrival look like the start of a frame, so that the bytes cannot
    // just be dropped as noise, and 'A' never closes it. In all 70,100 bytes arrive.
    endless.Append(Bytes(1, '\xFE') + Bytes(700, 'A'));
    EXPECT_LE(endless.Buffered(), FrameReceiver::kCapacity);
  }
}

TEST(CloneFramesTest, ClassifiesByTheFirstKnownHeadAndCutsThere) {
  struct Case {
    const char* frame;
    FrameKind kind;
    const char* cut;
  };
  // The address pair tells who sent the frame: EE EF is the program's own frame coming back as an
  // echo, EF EE comes from the radio. The byte after it is the command. A head that is not known
  // gives kOther and no cut, even with the right addresses, as E0 and E1 show.
  const Case cases[] = {
      {"FEFEEEEFE214280001FD", FrameKind::kEchoCloneInRequest, "EEEFE214280001FD"},
      {"FEFEEEEFE314280001FD", FrameKind::kEchoCloneOutRequest, "EEEFE314280001FD"},
      {"FEFEEEEFE43030FD", FrameKind::kEchoCloneData, "EEEFE43030FD"},
      {"FEFEEFEEE43030FD", FrameKind::kRadioCloneData, "EFEEE43030FD"},
      {"FEFEEEEFE5FD", FrameKind::kEchoCloneEnd, "EEEFE5FD"},
      {"FEFEEFEEE5FD", FrameKind::kRadioCloneEnd, "EFEEE5FD"},
      {"FE0102FEFEEFEEE5FD", FrameKind::kRadioCloneEnd, "EFEEE5FD"},
      {"FEFEEEEFE0FD", FrameKind::kOther, ""},
      {"FEFEEFEEE1FD", FrameKind::kOther, ""},
      {"FEFD", FrameKind::kOther, ""},
  };
  for (const Case& c : cases) {
    const ClassifiedFrame got = ClassifyFrame(Hex(c.frame));
    EXPECT_EQ(got.kind, c.kind) << c.frame;
    EXPECT_EQ(HexEncode(got.cut), c.cut) << c.frame;
  }
}

TEST(CloneFramesTest, DataRecordsAreCheckedAgainstTheirBlock) {
  const Block block{0x0010, 16};
  const std::string good = "001010000102030405060708090A0B0C0D0E0F68";
  // Builds what ClassifyFrame would hand on: the head without its FE FE, the record as text, and
  // the FD.
  auto cut = [](const std::string& text) { return Hex("EFEEE4") + text + Hex("FD"); };
  Bytes expected;
  for (int i = 0; i < 16; ++i) expected.push_back(static_cast<char>(i));
  EXPECT_EQ(CheckedBlock(cut(good), block), expected);

  std::string lower = good;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(CheckedBlock(cut(lower), block), expected) << "lower-case digits";

  struct Bad {
    const char* name;
    std::string text;
  };
  // Several rows carry a checksum that fits, so that another check has to refuse them. With length
  // 0F, for example, 10 + 0F + 78 + 69 is 100 hexadecimal and the sum is right, yet the block asks
  // for 16 bytes. In the row that is not hexadecimal a space takes the place of one digit, which
  // leaves the text length unchanged.
  const Bad bad[] = {
      {"one data byte changed", "001010000102030405060708090A0B0C0D0E1F68"},
      {"checksum off by one", "001010000102030405060708090A0B0C0D0E0F69"},
      {"other address", "002010000102030405060708090A0B0C0D0E0F58"},
      {"other length, sums right", "00100F000102030405060708090A0B0C0D0E0F69"},
      {"a byte missing, sums right", "001010000102030405060708090A0B0C0D0E77"},
      {"a byte too many, sums right", "001010000102030405060708090A0B0C0D0E0F0068"},
      {"odd digit count", good + "0"},
      {"not hexadecimal", "0010100001020304050607080 0A0B0C0D0E0F68"},
      {"empty", ""},
  };
  for (const Bad& b : bad) EXPECT_FALSE(CheckedBlock(cut(b.text), block).has_value()) << b.name;
  EXPECT_FALSE(CheckedBlock(Hex("EFFD"), block).has_value()) << "too short to hold a command";
}

}  // namespace
}  // namespace sw7240
