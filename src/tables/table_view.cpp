#include "tables/table_view.h"

namespace sw7240 {

void LoadTableScreens(ProgramState&) {}
void BuildScreenLines(ProgramState&, int) {}
void FillScreenLines(ProgramState&, int) {}
void DrawTableWindow(ProgramState&, int) {}

}  // namespace sw7240
