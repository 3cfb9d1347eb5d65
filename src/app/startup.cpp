// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <cctype>
#include <cmath>

#include "app/dispatcher.h"
#include "app/file_commands.h"
#include "app/work_keeper.h"
#include "base/definition_data.h"
#include "core/read_key.h"
#include "core/status.h"
#include "files/dos_services.h"
#include "files/split_path.h"
#include "menu/key_script.h"
#include "menu/menus.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "radio/channel_labels.h"
#include "tables/table_view.h"
#include "ui/cells.h"

namespace sw7240 {

namespace {

constexpr const char* kTitle[4] = {
    "TARQ QLX-3(Tarq Cloning Format-3) cloning software",
    "SW-7240(for MR-K830)",
    "Clone, edit and save the memory of the MR-K830 marine VHF/DSC radio.",
    "Esc opens the menu; Ctrl+C ends the program at once.",
};

}  // namespace

// The bounds between words are lost here: a word that holds a blank becomes several words again in
// InterpretCommandLine.
std::string DosCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line.push_back(' ');
    line += w;
  }
  for (char& c : line) {
    // Only a-z change, whatever the locale; bytes from 0x80 up stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return line;
}

// At most nine words count. An option wins over a file name wherever it stands, and its file does
// not become the current file name, so StartUp keeps NONAME.QLX after loading it.
StartFile InterpretCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  // Only blanks separate words, as on DOS.
  std::string current;
  for (char c : commandLine) {
    if (c == ' ') {
      if (!current.empty()) words.push_back(current);
      current.clear();
      if (words.size() == 9) break;
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty() && words.size() < 9) words.push_back(current);

  StartFile start;
  if (words.empty()) return start;
  const char* options[3][2] = {
      {"/EUR", "K830EUR.INI"}, {"/USA", "K830USA.INI"}, {"/UK", "K830UK.INI"}};
  // The order of this table decides, not the order of the words: "/UK /EUR" gives K830EUR.INI.
  for (const auto& option : options) {
    for (const std::string& w : words) {
      if (w.find(option[0]) != std::string::npos) {
        start.file = option[1];
        return start;
      }
    }
  }
  start.file = words.front();
  // A name without a dot gets the extension: RADIO becomes RADIO.QLX, while RADIO.DAT stays as
  // typed.
  if (SplitPath(start.file).name.find('.') == std::string::npos) start.file += ".QLX";
  start.namesCurrentFile = true;
  return start;
}

int64_t MeasureDelayLoops(Clock& clock) {
  // A short sample of clock readings, scaled to a second: what a second of reading the clock
  // would count, without spending that second spinning before the first table.
  constexpr int64_t kSample = 2048;
  constexpr int64_t kLimit = int64_t{1} << 24;  // a clock that never moves cannot hang us
  const double first = clock.TimeOfDaySeconds();
  double last = first;
  int64_t count = 1;
  // Takes at least 2048 readings, then as many more as a coarse clock needs to show a different
  // value; until it does, the elapsed time would be zero.
  while (count < kSample || (last == first && count < kLimit)) {
    last = clock.TimeOfDaySeconds();
    ++count;
  }
  double elapsed = last - first;
  // From 86399.9 to 0.1 the difference is -86399.8, which becomes 0.2 seconds.
  if (elapsed < 0) elapsed += 86400.0;  // the time of day passed midnight
  if (elapsed <= 0) return count;
  // The count includes the first reading, so the time covers count - 1 intervals: 2048 readings in
  // 0.0005 seconds give 2047 / 0.0005 = 4094000.
  return std::llround(static_cast<double>(count - 1) / elapsed);
}

void CreateMemoryImage(ProgramState& state) {
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, state.image);
}

void ReadDefinitions(ProgramState& state) {
  ReadErrorTexts(state);
  LoadMenus(state);
  LoadTableScreens(state);
  state.channelLabels = BuildChannelLabels();
}

// The terminal answered after the first table was drawn, and the answer changed whether it
// shows colour: the table again, with the frames and colours that go with the answer. Only
// before the first key, when the screen holds that table and its highlight alone.
void RedrawInNewColours(ProgramState& state) {
  TestColorDisplay(state);
  LoadTableScreens(state);
  const int table = PathCode(state.menuPath, 0);
  if (!TableSet::IsTableCode(table)) return;
  state.screen.SetColor(7, 0);
  BuildScreenLines(state, table);
  FillScreenLines(state, table);
  DrawTableWindow(state, table);
  int row = 0, column = 0, width = 0;  // the last highlight again
  InvertCells(state, row, column, width);
}

void StartUp(ProgramState& state, const std::string& commandLine) {
  VirtualScreen& screen = state.screen;
  screen.SetColor(7, 0);
  screen.Clear();
  screen.MoveCursor(1, 1);
  screen.SetCursor(false);
  for (const char* line : kTitle) screen.WriteLine(line);
  WriteStatusRow(state, 7, 0, "");
  state.terminal().Present(screen);

  state.screenLines.assign(256, std::string());
  CreateMemoryImage(state);
  BuildDriveTable(state);
  // Comes before ReadDefinitions, whose table screens take their frames from the colour setting.
  TestColorDisplay(state);
  state.homePath = "61";
  state.menuPath = state.homePath;
  ReadDefinitions(state);
  state.serialPortNumber = 1;
  state.serialLineSpeed = 4800;
  state.delayLoopsPerSecond = MeasureDelayLoops(state.clock());
  // LoadFile joins code and version into "14280001" for ReadCloneFile, so both must be set before
  // the load below.
  state.modelCode = "1428";
  state.modelVersion = "0001";
  state.currentFileName = "NONAME.QLX";

  const StartFile start = InterpretCommandLine(commandLine);
  if (start.namesCurrentFile) state.currentFileName = start.file;

  state.menuPath.clear();
  state.lastError = 0;
  ShowFileStatus(state);
  if (!start.file.empty()) {
    if (LoadFile(state, start.file) != 0) {
      // Replaces the name asked for, so that a later Save does not start from the name of a file
      // that failed to load.
      state.currentFileName = "noname.qlx";
    }
  }
  screen.ClearWorkArea();
  state.menuPath = state.homePath;
  const int home = LastPathCode(state.homePath);
  BuildScreenLines(state, home);
  FillScreenLines(state, home);
  DrawTableWindow(state, home);
  // Set last: the function redraws the table on the menu path, which must have been built and
  // drawn first.
  state.redrawInNewColours = RedrawInNewColours;
}

int RunProgram(ProgramState& state, const std::string& commandLine, std::string& farewell) {
  WorkKeeper keeper(state.platform.stateFolder);
  // The keeper lives in this function's frame, so `end` clears this pointer before the function
  // returns or rethrows.
  state.imageWatch = &keeper;
  // End adds the last lines to the keeper's farewell, so Farewell is read only after it.
  auto end = [&] {
    keeper.End(state);
    state.imageWatch = nullptr;
    farewell += keeper.Farewell();
  };
  try {
    StartUp(state, commandLine);
    // Must follow StartUp, because it takes the image as it stands, with any file just loaded, as
    // saved. If StartUp throws, the keeper has not started and End keeps no recovery copy.
    keeper.Start(state);
    // Only an exception leaves this loop; Quit, for one, throws EndProgram{0} from ActOnCode.
    for (;;) DispatchStep(state);
  } catch (const EndProgram& ending) {
    end();
    return ending.status;
  } catch (...) {
    end();
    throw;
  }
}

int RunProgram(ProgramState& state, const std::string& commandLine) {
  std::string farewell;
  return RunProgram(state, commandLine, farewell);
}

}  // namespace sw7240
