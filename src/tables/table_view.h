// The table screens: reading their definitions, building, filling and drawing the current one.
#pragma once

#include "shell/state.h"

namespace sw7240 {

// Reads the six screen definitions and makes the nine screens (codes 61-69).
void LoadTableScreens(ProgramState& state);
void BuildScreenLines(ProgramState& state, int screenCode);
void FillScreenLines(ProgramState& state, int screenCode);
void DrawTableWindow(ProgramState& state, int screenCode);

}  // namespace sw7240
