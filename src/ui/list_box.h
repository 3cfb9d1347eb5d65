// SPDX-License-Identifier: GPL-3.0-or-later
// A framed list to choose a line from, as the file dialog shows drives, folders and files.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

namespace sw7240 {

// A framed list of `lines` at the cursor, `visibleRows` high, the selected line in reverse
// video. Up and Down (and Ctrl+E, Ctrl+X) move the selection, scrolling one line at a time;
// any other key ends the list and is returned. `top` is the first line shown (0-based),
// kept so that `selected` stays in view.
std::string ListBox(ProgramState& state, int& selected, int& top, const std::string& title,
                    const std::vector<std::string>& lines, int visibleRows, int foreground,
                    int background);

}  // namespace sw7240
