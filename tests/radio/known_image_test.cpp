// SPDX-License-Identifier: GPL-3.0-or-later
// The cells of the Memory channel, COMMON and free-channel screens for one known clone file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files/clone_file.h"
#include "radio/cell_families.h"
#include "radio/channel_labels.h"
#include "radio/images.h"

namespace sw7240 {
namespace {

// Decodes one clone file on top of a blank image and compares whole screen rows with the expected
// text. Each test loads the file anew through KnownImage, so no state passes between them. Cells
// are joined into one string per row, which checks their widths and padding along with their
// values.
MemoryImage KnownImage() {
  std::ifstream file(std::string(SW7240_SOURCE_DIR) + "/tests/radio/data/known_image.qlx",
                     std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  CloneFileDecoder decoder(test::BlankImage(), "14280001");
  decoder.Feed(text.str());
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_EQ(decoder.Finish(), 0);
  return decoder.Image();
}

TEST(KnownImageTest, MemoryChannelRows) {
  const MemoryImage image = KnownImage();
  const std::string labels = BuildChannelLabels();
  // Each row is the left half, two blanks, then the right half. A half is an eight-character
  // channel followed by three one-character flags, each after a bar.
  const char* rows[16] = {
      "INT  16 | | |D  WX   10 | |-|-", "USA  70 | |P|D        0 | | |D",
      "     16A| | |-        0 | | |D", "WX    3 | |-|-        0 | | |D",
      "INHIBIT | | |         0 | | |D", "INT  F1 |L| |-        0 | | |D",
      "INT 116 | | |         0 | | |D", "USA  P9 | | |-        0 | | |D",
      "INT  16 | | |-  --------|-|-|-", "INT   0A| | |-  --------|-|-|-",
      "USA   6 |L|P|   --------|-|-|-", "      0 | | |D  INT  16 |-| |D",
      "      0 | | |D  USA  16 |-| |D", "      0 | | |D  INT  70 |-| |D",
      "      0 | | |D       16 |-| |D", "      0 | | |D  --------|-|-|-",
  };
  for (int row = 0; row < 16; ++row) {
    std::string line;
    // The halves use the same field codes shifted by 5, so the flags are 2, 3, 4 on the left and
    // 7, 8, 9 on the right.
    for (const int half : {0, 5}) {
      if (half != 0) line += "  ";
      line += DisplayMemoryChannelCell(image, labels, half, row, 8);
      for (const int flag : {2, 3, 4}) {
        line += "|" + DisplayMemoryChannelCell(image, labels, half + flag, row, 1);
      }
    }
    EXPECT_EQ(line, rows[row]) << "row " << row;
  }
}

TEST(KnownImageTest, CommonRows) {
  const MemoryImage image = KnownImage();
  // Two ten-character cells stand side by side with no separator, so a value that fills its cell,
  // such as 0123456789, touches its neighbour.
  const char* rows[13] = {
      "       120 ENABLE   ", "     -5:30 PRIORITY ", " DISABLE   ENABLE   ",
      "         7 TRI-WATCH", " ENABLE   0123456789", "         3 INHIBIT  ",
      " ENABLE    OFF      ", "         2        60", "       850 ACCEPT   ",
      " OFF       DISABLE  ", " ON               42", "         2----------",
      "         3----------",
  };
  for (int row = 0; row < 13; ++row) {
    EXPECT_EQ(DisplayCommonSetting(image, 10, row) + DisplayCommonSetting(image, 20, row),
              rows[row])
        << "row " << row;
  }
}

TEST(KnownImageTest, FreeChannelRows) {
  const MemoryImage image = KnownImage();
  // Receive comes first, then transmit, eight characters each. Row 18 holds a simplex pair, while
  // row 19 shows what zero words give.
  EXPECT_EQ(DisplayFreeFrequency(image, 15, 18) + DisplayFreeFrequency(image, 16, 18),
            "156.0250156.0250");
  EXPECT_EQ(DisplayFreeFrequency(image, 15, 19) + DisplayFreeFrequency(image, 16, 19),
            " 21.8000  0.0000");
  EXPECT_EQ(DisplayFreeFrequency(image, 15, 17), "--------");
}

}  // namespace
}  // namespace sw7240
