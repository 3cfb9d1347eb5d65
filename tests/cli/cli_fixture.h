// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program's options in the test's process on files in a temporary folder, and
// makes the clone data files they work on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/definition_data.h"
#include "cli/cli_runner.h"
#include "files/clone_file.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/serial_port.h"
#include "radio/images.h"
#include "radio/memory_image.h"
#include "support/temp_dir.h"

namespace sw7240::test {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// An image whose every byte is drawn from a fixed sequence: values no edit would store.
inline MemoryImage NoiseImage(uint32_t seed) {
  MemoryImage image = BlankImage();
  Bytes raw = image.Raw();
  for (char& c : raw) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  image.SetRaw(raw);
  return image;
}

inline std::string CloneText(const MemoryImage& image) { return CloneFileText(image, "14280001"); }

// CSV lines without their CR LF, and back.
inline std::vector<std::string> CsvLines(const std::string& csv) {
  std::vector<std::string> lines;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
inline std::string CsvJoin(const std::vector<std::string>& lines) {
  std::string csv;
  for (const std::string& line : lines) csv += line + "\r\n";
  return csv;
}

// Serial ports that open the port they are given through a function (the real ones unless a
// test puts a simulated radio there); COM1 has no device.
class DeviceOpener final : public SerialPorts {
 public:
  std::string PortName(int) const override { return {}; }
  std::string Check(const std::string& name) const override {
    return open ? SerialPorts::Check(name) : real.Check(name);
  }
  LineOpen Open(const std::string& name, int speed, int wakeFd) override {
    return open ? open(name, speed) : real.Open(name, speed, wakeFd);
  }

  std::function<LineOpen(const std::string& name, int speed)> open;
  SystemSerialPorts real;
};

class CliFixture : public ::testing::Test {
 protected:
  Platform MakePlatform() {
    Platform platform;
    platform.files = &files;
    platform.clock = &clock;
    platform.serial = &ports;
    return platform;
  }
  CliRun Run(const std::vector<std::string>& words) { return Run(words, MakePlatform()); }
  CliRun Run(const std::vector<std::string>& words, const Platform& platform) {
    std::ostringstream out;
    std::ostringstream err;
    CliStreams streams{out, err, false};
    CliRun run;
    run.status = RunCliOptions(words, platform, streams);
    run.out = out.str();
    run.err = err.str();
    return run;
  }
  // The image a clone data file of the folder holds (it must load).
  MemoryImage ImageOf(const std::string& name) {
    MemoryImage image = BlankImage();
    EXPECT_EQ(ReadCloneFile(files, name, "14280001", image).error, 0) << name;
    return image;
  }

  TempDir dir;
  SystemClock clock;
  DosFiles files{"", dir.path()};
  DeviceOpener ports;
};

}  // namespace sw7240::test
