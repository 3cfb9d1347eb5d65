// SPDX-License-Identifier: GPL-3.0-or-later
// The table model against the screens: its lines are the renderer's, its columns lie between
// the frames the screens draw, and each cell says what the screen shows at its place.
#include "tables/table_model.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "radio/cell_values.h"
#include "table_fixture.h"

namespace sw7240 {
namespace {

using test::Cp;

// The fixture sets up a program state holding the pattern image, and the tests compare the model
// built from it with independent sources: the stored columns and frames, the lines and cells of
// the drawn screen, and the codec's text for the same field and row. The first two tests check the
// column data that the cell comparison relies on. The last one checks how a value cell finds the
// name of its row. Model rows and columns count from 0, screen positions and column limits from 1.
class TableModelTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the memory map and the screens are already
  // loaded when the pattern records are written into the image.
  TableModelTest() { test::LoadCloneFixture(h.state.image, "pattern.qlx"); }
  std::vector<std::string> Headings(int code) const {
    std::vector<std::string> headings;
    for (const TableColumn& c : h.state.tables.Columns(code)) headings.push_back(c.heading);
    return headings;
  }
  test::TableHarness h;
};

TEST_F(TableModelTest, ColumnsAndTheirHeadings) {
  using V = std::vector<std::string>;
  const V flags = {"CH No.", "CH INH", "LOCK-OUT", "LOW PWR", "DUP"};
  V twoHalves = flags;
  twoHalves.insert(twoHalves.end(), flags.begin(), flags.end());
  // A heading joins the pieces of two header lines: "LOCK-" above "OUT" becomes LOCK-OUT.
  EXPECT_EQ(Headings(61), (V{"CH No.", "CHANNEL", "LOCK-OUT", "LOW PWR", "DUP", "CH No.", "CHANNEL",
                             "LOCK-OUT", "LOW PWR", "DUP"}));
  EXPECT_EQ(Headings(62), (V{"CH No.", "CH INH", "LOCK-OUT"}));
  for (int code : {63, 64, 65, 66}) EXPECT_EQ(Headings(code), twoHalves) << code;
  for (int code : {67, 68}) {
    EXPECT_EQ(Headings(code),
              (V{"CH No.", "CH INH", "LOCK-OUT", "LOW PWR", "RX FREQ. [MHz]", "TX FREQ. [MHz]"}));
  }
  EXPECT_EQ(Headings(69), (V{"TITLE", "VALUE", "TITLE", "VALUE"}));
  // Each value column shows one field, in field order; the others name the rows.
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    int next = 0;
    for (const TableColumn& c : h.state.tables.Columns(code)) {
      if (!c.NamesRows()) {
        // The counter advances on value columns only, so the second naming column in the middle of
        // a table does not shift the field numbers.
        EXPECT_EQ(c.field, next++) << code;
      }
    }
    // Equality here means that no field was left without a column.
    EXPECT_EQ(next, static_cast<int>(h.state.tables.Fields(code).size())) << code;
  }
}

// The column line of the data and the frames agree: a column spans exactly the characters
// between two frame characters of the separator under the headings.
TEST_F(TableModelTest, ColumnsLieBetweenTheDrawnFrames) {
  const std::string rule = Cp("═");
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    const ScreenDef& def = h.state.tables.Screen(code);
    const std::string& separator = def.frameLines[static_cast<size_t>(def.headerLines)];
    for (const TableColumn& c : h.state.tables.Columns(code)) {
      SCOPED_TRACE(testing::Message() << code << " " << c.heading);
      for (int p = c.first; p <= c.last; ++p) {
        EXPECT_EQ(separator.substr(static_cast<size_t>(p - 1), 1), rule) << p;
      }
      // Columns count from 1 and substr from 0, so first - 2 is the character left of the column
      // and last the one right of it. For 7 to 11 on screen 62 these are characters 6 and 12. A
      // column starting at 1 would wrap the index to a huge value.
      EXPECT_NE(separator.substr(static_cast<size_t>(c.first - 2), 1), rule);
      EXPECT_NE(separator.substr(static_cast<size_t>(c.last), 1), rule);
    }
  }
}

TEST_F(TableModelTest, LinesAreTheRenderersAndCellsWhatTheScreenShows) {
  for (int code = kFirstTableCode; code <= kLastTableCode; ++code) {
    SCOPED_TRACE(code);
    h.Open(code);
    const TableModel model = BuildTableModel(h.state, h.state.image, code);
    // Entry 0 of screenLines is not a table line, hence the one extra element and the i + 1 below.
    ASSERT_EQ(model.lines.size() + 1, h.state.screenLines.size());
    for (size_t i = 0; i < model.lines.size(); ++i) {
      EXPECT_EQ(model.lines[i], h.state.screenLines[i + 1]) << "line " << i + 1;
    }
    const char* const titles[] = {"MEMORY CHANNEL",   "WX CHANNEL",          "INT CHANNEL",
                                  "USA CHANNEL",      "INT PRIVATE CHANNEL", "USA PRIVATE CHANNEL",
                                  "INT FREE CHANNEL", "USA FREE CHANNEL",    "COMMON"};
    EXPECT_EQ(model.title, titles[code - kFirstTableCode]);
    const ScreenDef& def = h.state.tables.Screen(code);
    ASSERT_EQ(model.RowCount(), def.rowCount);
    const std::vector<FieldDef>& fields = h.state.tables.Fields(code);
    for (int r = 0; r < model.RowCount(); ++r) {
      const int screenRow = def.windowRow + def.headerLines + r;  // unscrolled
      for (size_t c = 0; c < model.columns.size(); ++c) {
        const TableColumn& column = model.columns[c];
        const TableCell& cell = model.cells[static_cast<size_t>(r)][c];
        // Rows below the window are not on the screen; on screen 63 only rows 0 to 15 are compared
        // here. The codec check further down still covers the others.
        if (screenRow < def.windowRow + def.windowDepth) {
          const int x = def.windowColumn + column.first - 1;
          EXPECT_EQ(cell.shown, test::Row(h.state, screenRow, x, x + column.last - column.first))
              << "row " << r << " " << column.heading;
          EXPECT_EQ(cell.text, Trimmed(cell.shown));
        }
        // A naming column has no field, so it must leave the loop before its field is used as an
        // index.
        if (column.NamesRows()) {
          EXPECT_FALSE(cell.applies);
          continue;
        }
        const int fieldCode = fields[static_cast<size_t>(column.field)].fieldCode;
        const CodecContext context = MakeCodecContext(h.state, code);
        EXPECT_EQ(cell.text, Trimmed(CellText(h.state.image, context, fieldCode, r)));
        // Text made only of dashes marks a place without a setting. An empty text is a flag that
        // is off and still applies, and "-5:30" counts as a value because it holds other
        // characters.
        const bool dashes =
            !cell.text.empty() && cell.text.find_first_not_of('-') == std::string::npos;
        EXPECT_EQ(cell.applies, !dashes)
            << "row " << r << " " << column.heading << " '" << cell.text << "'";
      }
    }
  }
}

TEST_F(TableModelTest, RowsAreNamedByTheColumnLeftOfTheCell) {
  const TableModel memory = BuildTableModel(h.state, h.state.image, 61);
  std::string name;
  // Column 7 is LOCK-OUT in the right half, so the search to the left stops at column 5 and yields
  // CH16. Column 2 of the same row belongs to the left half and yields 12.
  EXPECT_EQ(memory.NamingColumn(12, 7, &name)->heading, "CH No.");
  EXPECT_EQ(name, "CH16");
  memory.NamingColumn(12, 2, &name);
  EXPECT_EQ(name, "12");
  memory.NamingColumn(9, 9, &name);
  EXPECT_EQ(name, "") << "the right half has no channel on row 10";
  // Column 0 names the rows itself, so it has no naming column and the result is null.
  EXPECT_EQ(memory.NamingColumn(0, 0, &name), nullptr);
  const TableModel common = BuildTableModel(h.state, h.state.image, 69);
  common.NamingColumn(4, 3, &name);
  EXPECT_EQ(name, "DSC ID");
  const TableModel usa = BuildTableModel(h.state, h.state.image, 64);
  usa.NamingColumn(1, 1, &name);
  EXPECT_EQ(name, "1A");
  EXPECT_EQ(PlainLine(usa.lines[0]).substr(0, 15), "+[USA CHANNEL]-");
  // The frames turn into ASCII and the trailing blanks are dropped.
  EXPECT_EQ(PlainLine(Cp("║  1 ║   ")), "|  1 |");
}

}  // namespace
}  // namespace sw7240
