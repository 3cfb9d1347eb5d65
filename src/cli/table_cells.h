// The table screens as columns of text, for the options that print, export, import and
// compare them.
//
// How it works: a screen's columns are the runs between the column marks of its separator
// line (the frame line under the headings); each column's heading is the text of the
// heading lines above it. A column that holds a field of the screen is a value column, the
// others (channel numbers, setting titles) are label columns that name the rows. The cells
// are the texts the screen shows, taken from ScreenLines after building and filling the
// table, without the blanks around them. Nothing here knows a particular screen: it all
// comes from the screen definitions.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

namespace sw7240 {

struct TableColumn {
  int first = 1;  // first and last character of the column in a table line
  int last = 1;
  std::string heading;  // "CH No.", "LOCK-OUT", "RX FREQ. [MHz]"; "VALUE" when blank
  int field = -1;       // index of the screen's FieldDef in it, -1 for a label column
};

struct ScreenTable {
  int screenCode = 0;
  std::vector<TableColumn> columns;
  std::vector<std::vector<std::string>> cells;  // [row][column], row 0 the first data row
  std::vector<std::string> lines;               // ScreenLines 1 .. end, 80 characters each
};

// Reads the definition data into a state for the options: memory map, error texts, the
// nine screens (box-drawing frames) and the channel labels.
void PrepareTableState(ProgramState& state);

// The columns of a screen.
std::vector<TableColumn> ScreenColumns(const ProgramState& state, int screenCode);
// Builds and fills the screen's table from state.image (ScreenLines holds it afterwards).
ScreenTable RenderScreen(ProgramState& state, int screenCode);

// How messages name a cell: "screen int, row 3 (CH No. 2), LOCK-OUT". The row's label is
// the nearest label column left of the cell.
std::string CellName(const ScreenTable& table, int row, int column);

// The cells that differ between two images, screen by screen ("screen int, row 1 (CH No.
// 1), LOCK-OUT: "" -> "L""), then every byte that differs ("byte 0x0022: 00 -> 04").
// Empty when the images are equal. Leaves state.image at b.
std::vector<std::string> DiffImages(ProgramState& state, const MemoryImage& a,
                                    const MemoryImage& b);

}  // namespace sw7240
