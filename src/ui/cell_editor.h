// The codec's editors on the screen: the option chooser and the line editor at a table cell.
#pragma once

#include <string>

#include "core/state.h"
#include "radio/codec.h"

namespace sw7240 {

// Works at the cell under the cursor when it is made; every call leaves the cursor there.
class ScreenCellEditor final : public CellEditor {
 public:
  explicit ScreenCellEditor(ProgramState& state);

  void ChooseOption(const std::string& options, std::string& text, std::string& key,
                    int columnOffset = 0) override;
  std::string EditLine(int width, int columnOffset, const std::string& allowed, std::string& key,
                       const std::string& initial = std::string(), int cursorPosition = 1) override;
  void ShowCell(const std::string& text) override;

 private:
  void MoveTo(int columnOffset);

  ProgramState& state_;
  int row_;
  int column_;
};

}  // namespace sw7240
