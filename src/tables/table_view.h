// SPDX-License-Identifier: GPL-3.0-or-later
// The current table: its lines in ScreenLines, the window that shows part of them, the
// scrolling that keeps the cursor in view and the inverted span that marks the cursor.
//
// ScreenLines (state.screenLines) holds the whole table that was built last, every row and
// not only those in view: lines 1 to 4 the frame and headings (with three header lines
// line 4 is the first data row), then the data rows, then the bottom frame; 80 characters
// each, index 0 unused. Drawing and printing need no codec calls; the browser keeps the
// lines current by writing each field it edits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "radio/codec.h"

namespace sw7240 {

// Reads the six screen definitions and makes the nine screens (codes 61-69).
void LoadTableScreens(ProgramState& state);

// The lines of a screen's table (index 0 unused): frame, headings and row texts, no codec
// calls; then the codec's text in every field cell of every data row. The renderer and the
// table model (tables/table_model.h) both make their lines so.
std::vector<std::string> ComposeTableLines(const ScreenDef& def, const RowTexts& rows);
void FillTableLines(std::vector<std::string>& lines, const ScreenDef& def,
                    std::vector<FieldDef>& fields, const MemoryImage& image,
                    const CodecContext& context);
// Composes the lines of the screen's table (no codec calls).
void BuildScreenLines(ProgramState& state, int screenCode);
// Writes the codec's text into every field cell of every data row.
void FillScreenLines(ProgramState& state, int screenCode);
// Prints the header lines and the data lines in view, in the current drawing colour.
void DrawTableWindow(ProgramState& state, int screenCode);

// Number of lines in ScreenLines (1-based: lines 1 to this).
int ScreenLineCount(const ProgramState& state);
// Line `index` of ScreenLines, 80 characters; blanks outside the list.
std::string ScreenLine(const ProgramState& state, int index);
// What the window shows of a line: its frozen part, then the scrolled part.
std::string VisibleLine(const ScreenDef& def, const std::string& line);
// A width the codec handed back for the field, kept inside the line.
int WidthInLine(const FieldDef& field, int width);
// Writes `text` over positions column .. column + width - 1 of line `index` (padded or cut).
void WriteLineCell(ProgramState& state, int index, int column, int width, const std::string& text);

// Columns by which firstColumn must change to bring the current field's stops into view.
int HorizontalScrollDelta(const ScreenDef& def, const std::vector<FieldDef>& fields);
// Lines by which firstLine must change to bring the cursor row into the window.
int VerticalScrollDelta(const ScreenDef& def);

// What the codec needs of the program state for a screen.
CodecContext MakeCodecContext(const ProgramState& state, int screenCode);
// The characters of a cell in a line; what lies past the line's end is left out.
std::string CellText(const std::string& line, int column, int width);
// A codec text laid into a cell: padded with blanks or cut to width.
std::string FitCell(const std::string& text, int width);

}  // namespace sw7240
