// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/table_import.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/startup.h"
#include "radio/images.h"
#include "sheets/csv.h"
#include "sheets/csv_import.h"
#include "sheets/table_cells.h"
#include "sheets/table_workbook.h"

namespace sw7240::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The workbook an export of the image makes, as the reader gives it back.
WorkbookValues ExportedValues(ProgramState& state, const std::vector<int>& screens) {
  WorkbookValues values;
  for (const WorkbookSheet& sheet : TablesAsWorkbook(state, screens)) {
    WorkbookSheetValues read;
    read.name = sheet.name;
    // Headings take row 1 and columns count from 1, so heading c lands in column c + 1.
    for (size_t c = 0; c < sheet.headings.size(); ++c) {
      read.cells.push_back(
          {1, static_cast<int>(c) + 1, {WorkbookValue::Kind::kText, sheet.headings[c]}});
    }
    // Data starts below the headings: rows[0] is sheet row 2, hence r + 2.
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
      for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
        // The reader reports no cell for an empty value, so none is made up here. A test that
        // wants to fill such a cell gets it from CellAt.
        if (sheet.rows[r][c].text.empty()) continue;
        read.cells.push_back({static_cast<int>(r) + 2,
                              static_cast<int>(c) + 1,
                              {WorkbookValue::Kind::kText, sheet.rows[r][c].text}});
      }
    }
    values.sheets.push_back(std::move(read));
  }
  return values;
}

// Looks up the cell at a 1-based row and column of the first sheet with that name, and adds an
// empty one if the sheet has none there. The pointer goes into the sheet's own vector, so it holds
// until cells are next added or erased. Null comes back when no sheet has the name; the callers
// dereference at once and must name a sheet that exists.
WorkbookCellValue* CellAt(WorkbookValues& values, const std::string& sheet, int row, int column) {
  for (WorkbookSheetValues& s : values.sheets) {
    if (s.name != sheet) continue;
    for (WorkbookCellValue& cell : s.cells) {
      if (cell.row == row && cell.column == column) return &cell;
    }
    // The new cell goes to the end of the list, whatever its position, so after this the cells
    // need not be in row order.
    s.cells.push_back({row, column, {}});
    return &s.cells.back();
  }
  return nullptr;
}

// The CSV of an export opened in a spreadsheet and saved as a workbook: one sheet of the
// CSV's records, SCREEN column and all, without the empty cells.
WorkbookValues CsvAsWorkbook(ProgramState& state, const std::vector<int>& screens) {
  WorkbookValues values;
  // The name boat is not that of a screen, so the import has to go by the SCREEN heading in A1.
  values.sheets.push_back({"boat", {}, {}});
  const CsvText csv = ParseCsv(ExportCsv(state, screens));
  // The heading record is csv.rows[0] and becomes sheet row 1. The SCREEN column takes column A,
  // which puts each value one column further right than in a sheet of its own screen: CH INH of wx
  // is in C here, in B there.
  for (size_t r = 0; r < csv.rows.size(); ++r) {
    for (size_t c = 0; c < csv.rows[r].fields.size(); ++c) {
      if (csv.rows[r].fields[c].empty()) continue;
      values.sheets[0].cells.push_back({static_cast<int>(r) + 1,
                                        static_cast<int>(c) + 1,
                                        {WorkbookValue::Kind::kText, csv.rows[r].fields[c]}});
    }
  }
  return values;
}

class TableImportTest : public ::testing::Test {
 protected:
  // The image is set last, so whatever the two calls before it leave there is replaced and each
  // test starts from the BlankImage() it later compares with.
  void SetUp() override {
    CreateMemoryImage(state);
    ReadDefinitions(state);
    state.image = BlankImage();
  }
  // GoogleTest builds a new fixture for each test, so what one test stores does not reach the
  // next. Within a test the cases share this state.
  ProgramState state{Platform{}};
};

// Each case changes one cell in a full export of a blank image and imports the whole workbook
// again. All other cells hold what the image already has, so one stored cell or one message can be
// traced to that change.
TEST_F(TableImportTest, WorkbookCellsAreTakenByWhatTheyHold) {
  // common: B3 is U TIME DIFFER, D6 the DSC ID, B2 T.O.T.; int-free: F20 is P4's TX.
  struct Case {
    std::string what;
    std::string sheet;
    // The sheet's row, with the headings as row 1: row 2 of common is row 1 of its screen, as the
    // formula case's message shows.
    int row;
    int column;
    // The cell's value, as a WorkbookValue's members: GCC 12 at -O3 takes the strings of nested
    // aggregates in a local array for uninitialised when it destroys them.
    WorkbookValue::Kind kind;
    std::string text;
    // A formula is refused whatever its result: 120 is stored in B2 as a plain number, and turned
    // down when this is true.
    bool formula;
    std::string outcome;  // a part of the one message, or "stored" / "unchanged"
  } cases[] = {
      {"a number read by the cell's form", "int-free", 20, 6, WorkbookValue::Kind::kNumber,
       "156.025", false, "stored"},
      {"a number equal to what the cell shows", "int-free", 20, 6, WorkbookValue::Kind::kNumber,
       "0", false, "unchanged"},
      {"a whole number", "common", 2, 2, WorkbookValue::Kind::kNumber, "120", false, "stored"},
      {"a formula, even with a good result", "common", 2, 2, WorkbookValue::Kind::kNumber, "120",
       true,
       "sheet common, cell B2: screen common, row 1 (TITLE T.O.T.), VALUE: \"120\" is the result "
       "of a formula; the import takes no formula"},
      {"a spreadsheet error", "common", 2, 2, WorkbookValue::Kind::kError, "#VALUE!", false,
       "\"#VALUE!\" is a spreadsheet error, not a value; the file holds \"OFF\""},
      {"a time of day in a time difference", "common", 3, 2, WorkbookValue::Kind::kDate, "18:30:00",
       false,
       "\"18:30:00\" is a time of day or a date, not a time difference: a spreadsheet seems to "
       "have made a time of day"},
      {"a date elsewhere", "common", 2, 2, WorkbookValue::Kind::kDate, "2024-01-05", false,
       "\"2024-01-05\" is a date or a time of day, which no cell takes"},
      {"an identity typed as a number", "common", 6, 4, WorkbookValue::Kind::kNumber, "123456789",
       false, "lost its leading zero"},
      {"a value beyond the screen's columns", "common", 6, 7, WorkbookValue::Kind::kText, "x",
       false, "sheet common, cell G6: \"x\" lies beyond the 4 columns of screen common"},
  };
  for (const Case& c : cases) {
    // A case that stored its value leaves the image changed, so it is reset before the export that
    // the next case edits.
    state.image = BlankImage();
    WorkbookValues values = ExportedValues(state, {67, 69});
    CellAt(values, c.sheet, c.row, c.column)->value = WorkbookValue{c.kind, c.text, c.formula};
    const ImportResult result = ImportWorkbook(state, values);
    if (c.outcome == "stored" || c.outcome == "unchanged") {
      // The streamed part runs only if the check fails, which is when errors has a front element
      // to show.
      EXPECT_TRUE(result.errors.empty()) << c.what << ": " << result.errors.front();
      EXPECT_EQ(result.changedCells, c.outcome == "stored" ? 1 : 0) << c.what;
      // The two sides must agree: a stored value has to alter the image, an unchanged one has to
      // leave every byte as it was.
      EXPECT_EQ(state.image.Raw() == BlankImage().Raw(), c.outcome == "unchanged") << c.what;
      continue;
    }
    ASSERT_EQ(result.errors.size(), 1u) << c.what;
    EXPECT_TRUE(Contains(result.errors[0], c.outcome)) << c.what << ": " << result.errors[0];
    // A workbook with one bad cell stores nothing.
    EXPECT_EQ(state.image.Raw(), BlankImage().Raw()) << c.what;
  }
}

// Starts from an export of the wx screen alone, lets each case alter the workbook's structure, and
// looks at the first message. The values stay those of the image, so a case that is accepted must
// also count no change.
TEST_F(TableImportTest, WorkbookSheetsMustBeScreensWithoutMergedCells) {
  struct Case {
    std::string what;
    // Edits the exported workbook in place, or puts another in its stead as the renamed CSV case
    // does.
    std::function<void(WorkbookValues&)> change;
    std::string error;  // empty: imports without a change
  } cases[] = {
      {"an empty sheet of the user's own",
       [](WorkbookValues& v) {
         v.sheets.push_back({"Notes", {}, {}});
       },
       ""},
      {"a sheet of notes",
       [](WorkbookValues& v) {
         v.sheets.push_back({"Notes", {{1, 1, {WorkbookValue::Kind::kText, "x"}}}, {}});
       },
       "sheet Notes: not one of the screens (memory, wx,"},
      {"merged cells", [](WorkbookValues& v) { v.sheets[0].mergedRanges = {"A1:B2"}; },
       "sheet wx, cells A1:B2: merged cells; unmerge them"},
      {"a row missing",
       [](WorkbookValues& v) {
         // Sheet row 11 is row 10 of the screen, the last one. Without its cells 9 rows remain
         // below the headings.
         std::erase_if(v.sheets[0].cells, [](auto& c) { return c.row == 11; });
       },
       "sheet wx, row 10: screen wx has 10 rows, the sheet only 9"},
      {"a label changed", [](WorkbookValues& v) { CellAt(v, "wx", 4, 1)->value.text = "7"; },
       "sheet wx, cell A4: CH No. is \"7\", but row 3 of screen wx is \"3\""},
      {"no screen at all", [](WorkbookValues& v) { v.sheets.erase(v.sheets.begin()); },
       "the workbook has no sheet named as a screen"},
      {"a renamed sheet", [](WorkbookValues& v) { v.sheets[0].name = "Sheet1"; },
       "sheet Sheet1: not one of the screens (memory, wx, int, usa, int-private, usa-private, "
       "int-free, usa-free, common); it holds screen wx: give the sheet that name again"},
      {"the CSV's layout in a renamed sheet",
       [this](WorkbookValues& v) {
         // Even under the name of a screen, a lone sheet with SCREEN in A1 is read in the CSV's
         // layout. Read as a plain wx sheet, its columns would be off by one.
         v = CsvAsWorkbook(state, {62});
         v.sheets[0].name = "wx";
       },
       ""},
      {"the CSV's layout beside another sheet",
       [this](WorkbookValues& v) { v.sheets.push_back(CsvAsWorkbook(state, {62}).sheets[0]); },
       "sheet boat: the layout of the CSV (SCREEN in cell A1) beside other sheets; save this "
       "sheet as CSV and import that"},
  };
  for (const Case& c : cases) {
    WorkbookValues values = ExportedValues(state, {62});
    c.change(values);
    const ImportResult result = ImportWorkbook(state, values);
    if (c.error.empty()) {
      EXPECT_TRUE(result.errors.empty()) << c.what << ": " << result.errors.front();
    } else {
      // errors[0] is used next, so an empty list has to end the test here. Further messages are
      // allowed.
      ASSERT_FALSE(result.errors.empty()) << c.what;
      EXPECT_TRUE(Contains(result.errors[0], c.error)) << c.what << ": " << result.errors[0];
    }
    EXPECT_EQ(result.changedCells, 0) << c.what;
  }
}

// Three imports run on the same workbook, each building on the state the one before left: first no
// edit, then two good edits, then one bad value.
TEST_F(TableImportTest, AWorkbookOfOneSheetInTheCsvsLayoutIsReadAsThatCsv) {
  state.image.WriteByte(0x12B, 0x04);  // WX 10: lock-out
  const MemoryImage before = state.image;
  WorkbookValues values = CsvAsWorkbook(state, {62, 69});
  // Nothing has been edited yet, so this import must find each cell equal to the image, the
  // lock-out set above included.
  ImportResult result = ImportWorkbook(state, values);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.changedCells, 0);
  // WX 1's CH INH (row 2, column C); WX 10's lock-out cleared: its cell left out, as a
  // spreadsheet leaves out an empty cell at the end of a row.
  CellAt(values, "boat", 2, 3)->value.text = "I";
  std::erase_if(values.sheets[0].cells, [](auto& c) { return c.row == 11 && c.column == 4; });
  result = ImportWorkbook(state, values);
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.changedCells, 2);
  // The expected image is the one before the import plus two bytes. Comparing whole images also
  // catches a write to some other address. The WX channels take one byte each here: WX 1 is at
  // 0x122, WX 10 nine bytes on at 0x12B.
  MemoryImage expected = before;
  expected.WriteByte(0x122, 0x08);
  expected.WriteByte(0x12B, 0x00);
  EXPECT_EQ(state.image.Raw(), expected.Raw());
  // Messages name the sheet's cells.
  CellAt(values, "boat", 3, 3)->value.text = "X";
  // The two earlier edits are still in the workbook but match the image by now, so the X in C3 is
  // the one cell that can raise a message. Sheet row 3 is screen row 2, below the headings.
  result = ImportWorkbook(state, values);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_TRUE(
      result.errors[0].starts_with("sheet boat, cell C3: screen wx, row 2 (CH No. 2), "
                                   "CH INH: \"X\" is not one of the choices"))
      << result.errors[0];
}

TEST(DamageHintTest, NamesWhatASpreadsheetDid) {
  struct Case {
    std::string given;
    // What the cell holds now shows whether it takes a time difference: -5:30 or 1:00 does, OFF
    // does not, and then 18:30:00 gets no hint.
    std::string held;
    // Whether the cell would take the given text with a 0 in front. The hint also needs nine
    // digits: 12345678 gets none even when this is true.
    bool withZero;
    // Whether the text would be taken with a point in place of its comma; without that, 156,025
    // gets no hint.
    bool withPoint;
    std::string hint;  // a part of it; empty: no hint
  } cases[] = {
      {"18:30:00", "-5:30", false, false, "time of day"},
      {"-05:30:00", "-5:30", false, false, "made a duration of the time difference"},
      {"-5:30:00", "1:00", false, false, "made a duration"},
      {"-5:30", "1:00", false, false, ""},  // a time difference, refused for another reason
      {"-05:30:00", "OFF", false, false, ""},
      {"6:30 PM", "1:00", false, false, "time of day"},
      {"2024-01-05 18:30", "0:00", false, false, "time of day"},
      {"14:00", "0:00", false, false, "time of day"},
      {"13:30", "0:00", false, false, ""},    // a time difference out of range, no more
      {"18:30:00", "OFF", false, false, ""},  // not a time difference cell
      {"123456789", "OFF", true, false, "write all ten digits, 0123456789"},
      {"123456789", "OFF", false, false, ""},  // "0" in front would not be taken either
      {"12345678", "OFF", true, false, ""},
      {"156,025", "21.8000", false, true, "a decimal comma"},
      {"156,025", "21.8000", false, false, ""},
  };
  for (const Case& c : cases) {
    const std::string hint = DamageHint(c.given, c.held, c.withZero, c.withPoint);
    if (c.hint.empty()) {
      // Compared for equality, because a search for an empty part would succeed in any hint.
      EXPECT_EQ(hint, "") << c.given << " / " << c.held;
    } else {
      EXPECT_TRUE(Contains(hint, c.hint)) << c.given << " / " << c.held << ": " << hint;
    }
  }
}

}  // namespace
}  // namespace sw7240::test
