// SPDX-License-Identifier: GPL-3.0-or-later
// The one program state: every program-wide value, and the platform it reaches the world by.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "core/image_watch.h"
#include "core/menu_set.h"
#include "core/table_set.h"
#include "platform/platform.h"
#include "radio/memory_image.h"

namespace sw7240 {

inline constexpr int kErrorCount = 78;

struct ProgramState {
  explicit ProgramState(Platform p) : platform(p) {}

  Platform platform;
  VirtualScreen screen;

  // Table rendering: lines 1 to 255 (index 0 unused).
  std::vector<std::string> screenLines = std::vector<std::string>(256);
  MemoryImage image;
  bool colorDisplay = true;
  int lastError = 0;
  // Said after the pending error's text on the status line ("job PDF-12 left on the queue").
  std::string errorDetail;
  std::array<std::string, kErrorCount + 1> errorMessages{};
  std::string homePath = "61";
  std::string menuPath = "61";
  MenuSet menus;
  TableSet tables;
  std::string channelLabels;
  int serialPortNumber = 1;
  int serialLineSpeed = 4800;
  int64_t delayLoopsPerSecond = 0;
  std::string modelCode = "1428";
  std::string modelVersion = "0001";
  std::string currentFileName = "NONAME.QLX";
  std::array<bool, 26> driveAvailable{};  // A to Z
  ImageWatch* imageWatch = nullptr;       // keeps what was not saved; none in most tests
  // What the user should hear of outside the screen, lines without "sw7240: ": said once the
  // terminal is given back (the program) or at once (the command line).
  std::vector<std::string> notices;
  // An end of the program asked for while a Clone Out ran on: the exit status to end with.
  std::optional<int> pendingEnd;
  // The block the last Clone Out sent last, counted from 1 (0: it sent none).
  int cloneOutBlock = 0;
  // Whether the user has pressed a key yet; until then a late answer of the terminal that
  // changes its colours has the screen drawn again in them (set up by start-up).
  bool keyRead = false;
  void (*redrawInNewColours)(ProgramState&) = nullptr;

  Terminal& terminal() const { return *platform.terminal; }
  Clock& clock() const { return *platform.clock; }
  DosFiles& files() const { return *platform.files; }
};

}  // namespace sw7240
