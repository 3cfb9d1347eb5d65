// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "sheets/workbook_reader.h"
#include "sheets/workbook_writer.h"
#include "sheets/zip_parts.h"

namespace sw7240::test {
namespace {

const char* KindName(WorkbookValue::Kind kind) {
  switch (kind) {
    case WorkbookValue::Kind::kText:
      return "text";
    case WorkbookValue::Kind::kNumber:
      return "number";
    case WorkbookValue::Kind::kBoolean:
      return "boolean";
    case WorkbookValue::Kind::kError:
      return "error";
    case WorkbookValue::Kind::kDate:
      return "date";
  }
  // Reached only by a value outside the listed kinds. With no default label in the switch, a
  // compiler can warn when a new kind is not handled.
  return "?";
}

// "A1 text [x]; B1 number [2]" of a sheet's cells.
std::string CellList(const WorkbookSheetValues& sheet) {
  std::string list;
  // Cells are listed in the order the reader stored them, so comparing the list checks their order
  // as well as their content.
  for (const WorkbookCellValue& cell : sheet.cells) {
    if (!list.empty()) list += "; ";
    // The brackets make blanks at either end visible, as in C4 text [  21.8000], and an empty text
    // shows as [].
    list += CellReference(cell.row, cell.column) + " " + KindName(cell.value.kind) +
            (cell.value.formula ? " formula" : "") + " [" + cell.value.text + "]";
  }
  return list;
}

// Builds a cell the user may edit. The choices feed its drop-down and the rule its input message;
// a cell given neither still carries the title.
WorkbookCell Value(std::string text, std::vector<std::string> choices = {}, std::string rule = {}) {
  WorkbookCell cell;
  cell.text = std::move(text);
  cell.editable = true;
  cell.choices = std::move(choices);
  cell.ruleTitle = "Rule";
  cell.rule = std::move(rule);
  return cell;
}

// Sets the text alone and leaves the other members at their defaults, unlike Value, which has to
// mark its cell editable.
WorkbookCell Label(std::string text) {
  WorkbookCell cell;
  cell.text = std::move(text);
  return cell;
}

// A cell that does not apply in its row. Its text is still written, so the dashes of P5 come back
// from C3.
WorkbookCell NotApplicable(std::string text) {
  WorkbookCell cell;
  cell.text = std::move(text);
  cell.applies = false;
  return cell;
}

// Writes two sheets, reads them back through the reader, then searches the raw XML parts for what
// the reader does not report: panes, validations, protection and styles.
TEST(WorkbookWriterTest, EveryValueComesBackAsTheTextWritten) {
  WorkbookSheet sheet;
  sheet.name = "int-free";
  sheet.headings = {"CH No.", "CH INH", "RX FREQ. [MHz]", "VALUE"};
  // Freezes the CH No. column, which shows up below as xSplit. The ySplit for the heading row
  // needs no setting here.
  sheet.frozenColumns = 1;
  sheet.rows = {
      {Label("P4"), Value("I", {"", "I"}), Value("156.0250", {}, "100 to 199.9875 MHz"),
       Value("0123456789")},
      {Label("P5"), Value("", {"", "I"}), NotApplicable("--------"), Value("-05:30")},
      {Label("P6"), Value("I", {"", "I"}), Value("  21.8000"), Value("<&\"'> 45\xC2\xB0")},
  };
  WorkbookSheet common;
  common.name = "common";
  common.headings = {"TITLE", "VALUE"};
  common.rows = {{Label("HAILER"), Value("ENABLE", {"ENABLE", "DISABLE"})}};
  std::string bytes;
  std::string error;
  // Without a written package the rest has nothing to read, so a failure ends the test and shows
  // the writer's reason.
  ASSERT_TRUE(WriteWorkbook({sheet, common}, bytes, error)) << error;

  const WorkbookValues read = ReadWorkbook(bytes);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.sheets.size(), 2u);
  EXPECT_EQ(read.sheets[0].name, "int-free");
  // All values come back as text, so the zeros in 156.0250 and 0123456789 survive, as does the
  // sign of -05:30. The empty CH INH of P5 gives no cell, which is why B3 is not in the list.
  EXPECT_EQ(CellList(read.sheets[0]),
            "A1 text [CH No.]; B1 text [CH INH]; C1 text [RX FREQ. [MHz]]; D1 text [VALUE]; "
            "A2 text [P4]; B2 text [I]; C2 text [156.0250]; D2 text [0123456789]; "
            "A3 text [P5]; C3 text [--------]; D3 text [-05:30]; "
            "A4 text [P6]; B4 text [I]; C4 text [  21.8000]; D4 text [<&\"'> 45\xC2\xB0]");
  EXPECT_EQ(CellList(read.sheets[1]),
            "A1 text [TITLE]; B1 text [VALUE]; A2 text [HAILER]; B2 text [ENABLE]");

  // What a spreadsheet shows: frozen headings, a drop-down of exactly the choices (a blank
  // choice allows an empty cell), the rule as the input message, protection without a
  // password that still lets columns be resized.
  const std::string xml = PartOf(bytes, "xl/worksheets/sheet1.xml");
  for (const char* part :
       {"ySplit=\"1\"", "xSplit=\"1\"", "state=\"frozen\"", "type=\"list\" allowBlank=\"1\"",
        "sqref=\"B2:B4\"><formula1>\"I\"</formula1>", "prompt=\"100 to 199.9875 MHz\" sqref=\"C2\"",
        "<sheetProtection sheet=\"1\"", "formatColumns=\"0\""}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << " in " << xml;
  }
  EXPECT_EQ(xml.find("password"), std::string::npos);
  // HAILER has no blank choice, so both its words are in the list, joined by a comma.
  EXPECT_NE(PartOf(bytes, "xl/worksheets/sheet2.xml").find("<formula1>\"ENABLE,DISABLE\""),
            std::string::npos);
  // Values unlocked and text-formatted, grey cells filled and locked.
  const std::string styles = PartOf(bytes, "xl/styles.xml");
  EXPECT_NE(styles.find("<protection locked=\"0\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("rgb=\"FFD9D9D9\""), std::string::npos) << styles;
}

// The slash is not allowed in a worksheet name. WriteWorkbook returns false and puts the sheet's
// name in front of the reason, so the user can tell which sheet is meant.
TEST(WorkbookWriterTest, RefusesWhatASpreadsheetCannotHold) {
  WorkbookSheet bad;
  bad.name = "no/slash";
  bad.headings = {"A"};
  std::string bytes;
  std::string error;
  EXPECT_FALSE(WriteWorkbook({bad}, bytes, error));
  EXPECT_EQ(error,
            "sheet no/slash: Worksheet name cannot contain invalid characters: '[ ] : * ? / \\'");
}

TEST(WorkbookReaderTest, ReadsEveryKindOfCellAsWritersSaveThem) {
  // A cell's s attribute is an index from 0 into cellXfs: s=1 is the date format 14, s=2 is hh:mm,
  // s=3 is [h]:mm. The xf in cellStyleXfs must not be counted, or each index would be off by one.
  // Formats 166 and 167 contain a d, in quoted text and in [Red], that does not make a number a
  // date.
  const std::string styles =
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"hh:mm\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"0.0000&quot;d&quot;\"/>"
      "<numFmt numFmtId=\"167\" formatCode=\"[Red]0.00\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
      "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf "
      "numFmtId=\"49\"/></cellXfs>";
  // Shared strings are named by position from 0. The second joins its two runs to 0123456789 and
  // leaves out the phonetic text, the third turns _x000D_ into a carriage return, and the fourth
  // is empty and so yields no cell.
  const std::string strings =
      "<si><t>INT  16</t></si>"
      "<si><r><rPr><b/></rPr><t>01234</t></r><r><t xml:space=\"preserve\">56789</t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>reading</t></rPh></si>"
      "<si><t>a_x000D_b</t></si><si><t/></si>";
  struct Case {
    std::string what;
    // The XML of the sheet's rows alone; WorkbookParts puts the rest of the package around it.
    std::string rows;
    // The sheet as CellList spells it. For dates the day's fraction becomes the time: 0.7708333 of
    // 24 hours is 18:30:00, and -0.2291667 is -05:30:00. Day 60 gives 1900-02-29, a day the
    // calendar lacks but the 1900 date system counts.
    std::string expected;
    // Empty in all cases but the one for the 1904 date system, where day 0 is 1904-01-01.
    std::string workbookPr = {};
  } cases[] = {
      {"shared strings, rich text runs without their phonetic reading, escapes",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
       "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>",
       "A1 text [INT  16]; B1 text [0123456789]; C1 text [a\rb]"},
      {"inline strings, gnumeric's layout with blanks around the text element",
       "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is>\n  <t>-05:30</t>\n</is></c></row>",
       "B2 text [-05:30]"},
      {"numbers in their shortest spelling, whatever digits the writer kept",
       "<row r=\"1\"><c r=\"A1\"><v>156.02500000000001</v></c><c r=\"B1\" t=\"n\"><v>1.5E+2</v></c>"
       "<c r=\"C1\"><v>123456789</v></c><c r=\"D1\" s=\"4\"><v>-0</v></c>"
       "<c r=\"E1\" s=\"5\"><v>21.8</v></c><c r=\"F1\" s=\"6\"><v>7</v></c><c r=\"G1\"/></row>",
       "A1 number [156.025]; B1 number [150]; C1 number [123456789]; D1 number [0]; "
       "E1 number [21.8]; F1 number [7]"},
      {"dates and times by their format: built-in, custom, elapsed time, a negative time",
       "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45296</v></c><c r=\"B1\" "
       "s=\"2\"><v>0.77083333333333337</v></c>"
       "<c r=\"C1\" s=\"3\"><v>-0.22916666666666666</v></c><c r=\"D1\" s=\"1\"><v>45296.5</v></c>"
       "<c r=\"E1\" s=\"1\"><v>60</v></c><c r=\"F1\" t=\"d\"><v>2024-01-05T00:00:00</v></c></row>",
       "A1 date [2024-01-05]; B1 date [18:30:00]; C1 date [-05:30:00]; "
       "D1 date [2024-01-05 12:00:00]; E1 date [1900-02-29]; F1 date [2024-01-05T00:00:00]"},
      {"the 1904 date system", "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>",
       "A1 date [1904-01-01]", "<workbookPr date1904=\"1\"/>"},
      {"formulas, with and without a cached result; booleans; errors",
       "<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c><c r=\"B1\" "
       "t=\"str\"><f>\"x\"</f><v>x</v></c>"
       "<c r=\"C1\"><f t=\"shared\" si=\"0\"/></c><c r=\"D1\" t=\"b\"><v>1</v></c>"
       "<c r=\"E1\" t=\"e\"><v>#N/A</v></c></row>",
       "A1 number formula [2]; B1 text formula [x]; C1 text formula []; D1 boolean [TRUE]; "
       "E1 error [#N/A]"},
      {"rows and cells without their references follow the one before",
       "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>b</t></is></c></row><row "
       "r=\"5\"><c><v>3</v></c>"
       "<c r=\"D5\"><v>4</v></c><c><v>5</v></c></row><row><c><v>6</v></c></row>",
       "A1 number [1]; B1 text [b]; A5 number [3]; D5 number [4]; E5 number [5]; A6 number [6]"},
      {"an empty shared string is no value", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>",
       ""},
  };
  for (const Case& c : cases) {
    const WorkbookValues read =
        ReadWorkbook(ZipOf(WorkbookParts({{"memory", c.rows}}, strings, styles, c.workbookPr)));
    // The error is checked before the sheets, so a refused package shows its reason instead of a
    // wrong count.
    ASSERT_EQ(read.error, "") << c.what;
    ASSERT_EQ(read.sheets.size(), 1u) << c.what;
    EXPECT_EQ(CellList(read.sheets[0]), c.expected) << c.what;
  }

  // Merged ranges are reported; prefixed element names are the same elements.
  std::vector<ZipPart> parts = WorkbookParts({{"wx", ""}});
  // Swaps the sheet's part for one whose elements all carry the prefix x; the other parts keep the
  // form WorkbookParts gave them.
  for (ZipPart& part : parts) {
    if (part.name != "xl/worksheets/sheet1.xml") continue;
    part.content =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>1</x:t></x:is></x:c>"
        "</x:row></x:sheetData><x:mergeCells count=\"1\"><x:mergeCell ref=\"A1:B2\"/>"
        "</x:mergeCells></x:worksheet>";
  }
  const WorkbookValues merged = ReadWorkbook(ZipOf(parts));
  ASSERT_EQ(merged.error, "");
  EXPECT_EQ(CellList(merged.sheets[0]), "A1 text [1]");
  // A merged range is kept as the text of its ref attribute. The import quotes that text when it
  // asks the user to unmerge.
  EXPECT_EQ(merged.sheets[0].mergedRanges, std::vector<std::string>{"A1:B2"});
}

// Nearly every case alters one thing in the same small workbook, so the message can be traced to
// that change. A part of the message is compared, enough to tell the reasons apart.
TEST(WorkbookReaderTest, RefusesHostileAndBrokenPackagesWithAReason) {
  const std::string cell = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  // Takes the parts by value, so the list passed in stays as it was for the next case. A part with
  // the given name gets the new content; if there is none, one is added at the end.
  auto replaced = [](std::vector<ZipPart> parts, const std::string& name, std::string content) {
    bool found = false;
    for (ZipPart& part : parts) {
      if (part.name == name) {
        part.content = content;
        found = true;
      }
    }
    if (!found) parts.push_back({name, content});
    return parts;
  };
  // Also works on a copy, and returns the list unchanged if no part has that name.
  auto without = [](std::vector<ZipPart> parts, const std::string& name) {
    std::erase_if(parts, [&name](const ZipPart& p) { return p.name == name; });
    return parts;
  };
  const std::vector<ZipPart> good = WorkbookParts({{"memory", cell}});
  // The second entity stands for ten copies of the first. The message expected is the one about
  // the DOCTYPE, so the text is refused for declaring entities at all, not for the size they would
  // expand to.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
      "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol2;</t></is></c></row>"
      "</sheetData></worksheet>";
  // A part of zeros: deflate packs it about a thousand times.
  const std::string zeros(4u << 20, '0');
  WorkbookLimits small;
  // Three cells against the five built below, one in each row, so the count passes the ceiling at
  // the fourth.
  small.cells = 3;
  std::string manyCells;
  for (int i = 1; i <= 5; ++i)
    manyCells += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
  WorkbookLimits tinyParts;
  // Goes with the unaltered workbook: it is this ceiling of 100 bytes, not a change in the
  // content, that makes a part too large.
  tinyParts.partBytes = 100;
  std::vector<ZipPart> encrypted = good;
  // The password is set on the parts of the copy, so the list that the other cases use stays
  // unencrypted.
  for (ZipPart& part : encrypted) part.password = "secret";

  struct Case {
    std::string what;
    std::string bytes;
    std::string error;  // a part of the message
    // Left out by most cases, which then run with the default ceilings.
    WorkbookLimits limits = {};
  } cases[] = {
      {"not a zip", "SCREEN,CH No.\r\n", "not a readable zip package"},
      {"a truncated zip", ZipOf(good).substr(0, 200), "not a readable zip package"},
      {"an OpenDocument spreadsheet",
       ZipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
              {"content.xml", "<office:document-content/>"}}),
       "an OpenDocument file (.ods)"},
      {"a zip of something else", ZipOf({{"readme.txt", "hello"}}),
       "a zip file without a spreadsheet workbook in it (no xl/workbook.xml)"},
      {"the sheets' relationships missing", ZipOf(without(good, "xl/_rels/workbook.xml.rels")),
       "the part xl/_rels/workbook.xml.rels is missing"},
      {"a sheet's part missing", ZipOf(without(good, "xl/worksheets/sheet1.xml")),
       "sheet memory: the part xl/worksheets/sheet1.xml is missing"},
      {"a DOCTYPE with entities (billion laughs)",
       ZipOf(replaced(good, "xl/worksheets/sheet1.xml", laughs)), "declares a DOCTYPE"},
      {"an external entity",
       ZipOf(replaced(good, "xl/workbook.xml",
                      "<!DOCTYPE w [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                      "<workbook>&x;</workbook>")),
       "declares a DOCTYPE"},
      {"XML that is not well-formed",
       ZipOf(replaced(good, "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>")),
       "the part xl/worksheets/sheet1.xml is not well-formed XML (line 1)"},
      {"a zip bomb", ZipOf(replaced(good, "xl/worksheets/sheet1.xml", zeros)),
       "inflates more than 200 times its packed size (a zip bomb)"},
      {"a part beyond the ceiling", ZipOf(good),
       "bytes, more than a workbook of the tables ever holds", tinyParts},
      {"more cells than the ceiling",
       ZipOf(replaced(good, "xl/worksheets/sheet1.xml",
                      "<worksheet><sheetData>" + manyCells + "</sheetData></worksheet>")),
       "the sheets hold more than 3 cells", small},
      {"a cell beyond the last column",
       ZipOf(replaced(
           good, "xl/worksheets/sheet1.xml",
           "<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>")),
       "cell reference \"XFE1\" is not a cell of a sheet"},
      {"a shared string that is not there",
       ZipOf(replaced(
           good, "xl/worksheets/sheet1.xml",
           "<worksheet><sheetData><row><c t=\"s\"><v>7</v></c></row></sheetData></worksheet>")),
       "cell A1 names shared string \"7\", which the workbook lacks"},
      {"a number that is not one",
       ZipOf(replaced(
           good, "xl/worksheets/sheet1.xml",
           "<worksheet><sheetData><row><c><v>1e999</v></c></row></sheetData></worksheet>")),
       "cell A1 holds \"1e999\" as a number, which is not one"},
      {"rows out of order",
       ZipOf(
           replaced(good, "xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData><row r=\"3\"/><row r=\"2\"/></sheetData></worksheet>")),
       "row number \"2\" is out of order"},
      {"encrypted zip entries", ZipOf(encrypted),
       "is encrypted; save the workbook without a password"},
  };
  for (const Case& c : cases) {
    // The bytes go through the whole reader, from the zip package down to single cells. A zip
    // keeps its directory at the end, so the first 200 bytes of one cannot be opened, while XFE1
    // is found only in the cells: XFD is the last column a sheet has.
    const WorkbookValues read = ReadWorkbook(c.bytes, c.limits);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << c.what << ": " << read.error;
    // A reason and sheets do not come together: even if the fault lies deep in the sheet's rows,
    // nothing read before it is handed out.
    EXPECT_TRUE(read.sheets.empty()) << c.what;
  }
}

TEST(WorkbookReaderTest, RecognizesFilesByTheirFirstBytes) {
  // The zero bytes are added as a counted string, because a literal would end at the first of
  // them.
  const std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(100, '\0');
  std::string encryptedName;
  // Names in an OLE file are stored as UTF-16, low byte first, so each ASCII letter is followed by
  // a zero byte. Searching for the plain word would not find it.
  for (char c : std::string("EncryptedPackage")) {
    encryptedName.push_back(c);
    encryptedName.push_back('\0');
  }
  // Text is what remains when no signature fits, so an empty file counts as text. Both OLE cases
  // start with the same bytes and differ in the name that follows, so the first bytes alone cannot
  // tell them apart.
  struct Case {
    std::string bytes;
    FileKind kind;
  } cases[] = {
      {"SCREEN,CH No.\r\n", FileKind::kText},
      {"", FileKind::kText},
      {"\xEF\xBB\xBFSCREEN;", FileKind::kText},
      {ZipOf({{"a", "b"}}), FileKind::kZip},
      {ole, FileKind::kOle},
      {ole + encryptedName, FileKind::kOleEncrypted},
  };
  for (const Case& c : cases) {
    // The message shows just the first eight bytes, the length of the OLE signature.
    EXPECT_EQ(RecognizeFile(c.bytes), c.kind) << c.bytes.substr(0, 8);
  }
}

// The letters count in base 26 without a zero digit, so Z is 26 and AA follows as 27. XFD is 24 *
// 676 + 6 * 26 + 4 = 16384, the last column of a worksheet, and 1048576 is its last row.
TEST(WorkbookReaderTest, CellReferencesSpellColumnsInLetters) {
  EXPECT_EQ(CellReference(1, 1), "A1");
  EXPECT_EQ(CellReference(5, 26), "Z5");
  EXPECT_EQ(CellReference(2, 27), "AA2");
  EXPECT_EQ(CellReference(1048576, 16384), "XFD1048576");
}

}  // namespace
}  // namespace sw7240::test
