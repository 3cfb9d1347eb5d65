// SPDX-License-Identifier: GPL-3.0-or-later
// The table screens for the options that print, export, import and compare them: how
// messages name a cell, and the cells and bytes two images differ in. The tables themselves
// are the table model's (tables/table_model.h).
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "tables/table_model.h"

namespace sw7240 {

// How messages name a cell: "screen int, row 3 (CH No. 2), LOCK-OUT". The row's name is the
// nearest column left of the cell that names the rows.
std::string CellName(const TableModel& table, int row, int column);

// The cells that differ between two images, screen by screen ("screen int, row 1 (CH No.
// 1), LOCK-OUT: "" -> "L""), then every byte that differs ("byte 0x0022: 00 -> 04").
// Empty when the images are equal.
std::vector<std::string> DiffImages(const ProgramState& state, const MemoryImage& a,
                                    const MemoryImage& b);

}  // namespace sw7240
