// CSV of the table screens: written by --export, read back by --import.
//
// Each screen is a section: a heading record ("SCREEN" and the screen's column headings),
// then one record per table row (the screen's name and its cells). Importing changes only
// the cells whose value differs from what the image shows; each such value goes through the
// field codec as if it were typed on the screen (CsvValueEditor answers the codec's editors
// with it), and must come out showing that value, or it is refused with its rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/table_cells.h"
#include "core/state.h"
#include "radio/codec.h"

namespace sw7240 {

// The CSV of the given screens of state.image.
std::string ExportCsv(ProgramState& state, const std::vector<int>& screenCodes);

struct ImportResult {
  std::vector<std::string> errors;  // "line N: ..."; empty when every value passed
  int changedCells = 0;             // cells whose value was stored
};
// Applies the CSV to state.image; the image is changed only when no error was found.
ImportResult ImportCsv(ProgramState& state, std::string_view csvText);

// Whether two cell texts say the same: equal without regard to letter case and to the
// number of blanks between words, or the same number, or the same hours and minutes.
bool SameCellValue(std::string_view a, std::string_view b);

// Answers the codec's editors with one value, as if the user had typed it and pressed
// Enter; a value the editor cannot take (not one of the options, too long, a character the
// field refuses) ends the edit with Esc, and Failure() says why.
class CsvValueEditor final : public CellEditor {
 public:
  explicit CsvValueEditor(std::string value) : value_(std::move(value)) {}

  void ChooseOption(const std::string& options, std::string& text, std::string& key,
                    int columnOffset = 0) override;
  std::string EditLine(int width, int columnOffset, const std::string& allowed, std::string& key,
                       const std::string& initial = std::string(), int cursorPosition = 1) override;

  const std::string& Failure() const { return failure_; }
  // What the field takes, as far as the editor saw it (for the message of a refused value).
  const std::string& Takes() const { return takes_; }

 private:
  std::string value_;
  std::string failure_;
  std::string takes_;
};

}  // namespace sw7240
