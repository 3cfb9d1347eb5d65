// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli_fixture.h"
#include "radio/identity.h"
#include "sheets/csv.h"

namespace sw7240::test {
namespace {

// Index in `lines` of data row `row` (from 1) of a screen's section.
size_t CsvRowIndex(const std::vector<std::string>& lines, const std::string& screen, int row) {
  // A heading does not name its screen, so a section is found by the line after a heading, which
  // must start with the wanted name. The comma is part of the match, so that "int" does not stop
  // at the section of "int-free". Writing the bound as `i + 1 < size` keeps `lines[i + 1]` in
  // range and also holds for an empty vector, where `size - 1` would wrap around.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].starts_with("SCREEN,") && lines[i + 1].starts_with(screen + ",")) {
      // Row 0 gives the heading itself and row 1 the first data row. The row is not compared with
      // the section's length, so a number that is too large lands in the next section or past the
      // end.
      return i + static_cast<size_t>(row);
    }
  }
  ADD_FAILURE() << "no section for " << screen;
  return 0;
}

// Sets field `field` (0 is the screen name) of a data row of the CSV.
void SetCsvCell(std::vector<std::string>& lines, const std::string& screen, int row, int field,
                const std::string& value) {
  // The reference makes the edit happen inside the caller's vector.
  std::string& line = lines[CsvRowIndex(lines, screen, row)];
  // The line goes through the CSV parser and back through the writer, so that a value holding a
  // comma, such as "156,025", gets its quotes. `at` throws for a missing record or field instead
  // of touching memory out of range.
  std::vector<std::string> fields = ParseCsv(line).rows.at(0).fields;
  fields.at(static_cast<size_t>(field)) = value;
  line = CsvRecord(fields);
  // CsvRecord ends the record with CR LF, while the entries of `lines` carry no line end. Without
  // this cut CsvJoin would add a second one and leave blank lines in the file.
  line.resize(line.size() - 2);
}

// ASCII text as UTF-16, little- or big-endian, without a byte-order mark.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  // ASCII needs one 16-bit unit per character, with a zero high byte: 'S' (0x53) becomes 00 53 in
  // big-endian order and 53 00 in little-endian order.
  std::string out;
  for (char c : ascii) {
    // The zero byte is built with a count because a "\0" literal would convert to an empty string.
    out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  }
  return out;
}

// One screen's section of the CSV as that screen's sheet saved as CSV: no SCREEN column.
std::string WithoutScreenColumn(const std::vector<std::string>& lines, const std::string& screen) {
  // Row 0 asks for the heading, so the sheet's column titles are kept as its first line.
  const size_t first = CsvRowIndex(lines, screen, 0);
  std::string csv;
  for (size_t i = first; i < lines.size(); ++i) {
    // The section runs up to the next heading or the end of the CSV. The test on `i > first` is
    // needed because the section's own first line starts with "SCREEN," too.
    if (i > first && lines[i].starts_with("SCREEN,")) break;
    // Everything up to and including the first comma goes: "wx,10,,L" becomes "10,,L".
    csv += lines[i].substr(lines[i].find(',') + 1) + "\r\n";
  }
  return csv;
}

// An empty `part` is found in any text, so an expectation made with an empty string would prove
// nothing.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// GoogleTest builds a new fixture object for each test, and SetUp writes the clone file again, so
// a test may change boat.qlx without affecting another one. The two non-blank bytes give the tests
// known cells on the INT and WX screens.
class CliRunnerTest : public CliFixture {
 protected:
  // Both bytes come back in later expectations: 0x0F at 0x22 gives the row "int,1,I,L,P,," and
  // 0x04 at 0x12B gives "wx,10,,L". Changing them here means recomputing the expected rows, the
  // stored byte 0x47 and the diff output.
  void SetUp() override {
    MemoryImage image = BlankImage();
    image.WriteByte(0x22, 0x0F);   // channel 1: INT inhibit, lock-out, low power, DUP bit
    image.WriteByte(0x12B, 0x04);  // WX 10: lock-out
    dir.Write("boat.qlx", CloneText(image));
    boat = dir / "boat.qlx";
  }
  // Exports the file as it is at the moment of the call, so a second call after an import shows
  // the new contents. A failed run is reported with EXPECT because GoogleTest's ASSERT macros
  // can't be used in a function that returns a value.
  std::string Export() {
    const CliRun run = Run({"--export", boat});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // Path as it is handed to the program. The messages repeat it in full, so expected texts are put
  // together from this string.
  std::string boat;
};

// Line numbers in the messages count from 1 and include the header, which makes block n stand on
// line n + 1.
TEST_F(CliRunnerTest, CheckNamesWhatIsWrongAndWhere) {
  const std::string good = CloneText(BlankImage());
  std::vector<std::string> lines = CsvLines(good);
  std::vector<std::string> badRecord = lines;
  badRecord[4] = "0040" + badRecord[4].substr(4);  // the fourth block at the fifth's address
  const std::vector<std::string> shortFile(lines.begin(), lines.begin() + 11);
  struct Case {
    std::string name;
    std::string content;  // "" with missing: no file
    int status;
    std::string message;
    // The default lets the other rows leave this member out. It keeps a file that does not exist
    // apart from one whose content is empty.
    bool missing = false;
  } cases[] = {
      {"good.qlx", good, 0, "good.qlx: complete, 29 blocks"},
      {"lf.qlx",
       [&] {
         // The lambda is called on the spot to build the same text with bare LF line ends, which
         // the check must accept as complete.
         std::string s;
         for (const std::string& l : lines) s += l + "\n";
         return s;
       }(),
       0, "complete"},
      {"gone.qlx", "", 1, "gone.qlx: File not found", true},
      {"header.qlx", "14280002\r\n" + good.substr(10), 1,
       "header.qlx: line 1: Irregal format file"},
      {"record.qlx", CsvJoin(badRecord), 1, "record.qlx: line 5: Irregal format file"},
      {"short.qlx", CsvJoin(shortFile), 1, "line 12: the file ends after 10 of its 29 blocks"},
      {"empty.qlx", "\x1A", 1, "empty.qlx: the file holds none of the 29 blocks"},
  };
  for (const Case& c : cases) {
    // For the missing case nothing is written, so the program meets a path that does not exist.
    if (!c.missing) dir.Write(c.name, c.content);
    const CliRun run = Run({"--check", dir / c.name});
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // A good result is reported on standard output and a fault on standard error, so the expected
    // status decides which stream is searched.
    EXPECT_TRUE(Contains(c.status == 0 ? run.out : run.err, c.message))
        << c.name << ": " << run.out << run.err;
  }
}

TEST_F(CliRunnerTest, ShowPrintsEveryTableWithPlainFrames) {
  const CliRun all = Run({"--show", boat});
  // The checks below are about the printed tables, so the test stops here if the run failed.
  ASSERT_EQ(all.status, 0) << all.err;
  for (const char* title : {"+[MEMORY CHANNEL]", "+[WX CHANNEL]", "+[INT CHANNEL]",
                            "+[USA CHANNEL]", "+[INT PRIVATE CHANNEL]", "+[USA PRIVATE CHANNEL]",
                            "+[INT FREE CHANNEL]", "+[USA FREE CHANNEL]", "+[COMMON]"}) {
    // A title has to begin a line: it follows a line break or stands at the very start of the
    // output, where no line break comes before it.
    EXPECT_TRUE(Contains(all.out, std::string("\n") + title) || all.out.starts_with(title))
        << title;
  }
  // Channel 1's byte 0x0F shows I, L and P, while its DUP cell is blank although the DUP bit is
  // set. Channel 60, left as it is in the blank image, shows D.
  EXPECT_TRUE(
      Contains(all.out, "\n|  1 |  I  |  L  |  P  |     || 60 |     |     |     |  D  |\n"));
  EXPECT_TRUE(Contains(all.out, "\n| 10 |     |  L  |\n"));
  // The cast matters where char is signed: a byte such as 0xE9 would be negative there, compare as
  // less than 0x80 and slip through.
  EXPECT_TRUE(std::all_of(all.out.begin(), all.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_FALSE(Contains(all.out, " \n"));  // no blanks at line ends

  // The name is given in upper case here, while the CSV spells the same screen "usa"; both have to
  // work.
  const CliRun usa = Run({"--show", boat, "--screen", "USA"});
  ASSERT_EQ(usa.status, 0);
  EXPECT_TRUE(usa.out.starts_with("+[USA CHANNEL]"));
  // The same byte 0x0F leaves the USA cells of channel 1 without inhibit, lock-out or low power,
  // because those of its bits that are set belong to the INT screen.
  EXPECT_TRUE(Contains(usa.out, "\n|  1 |     |     |     |  D  || 60 |"));
  EXPECT_FALSE(Contains(usa.out, "[INT CHANNEL]"));
  // The last frame line is followed by one blank line, also when a single screen is printed.
  EXPECT_TRUE(usa.out.ends_with("+\n\n"));
}

TEST_F(CliRunnerTest, ExportWritesEveryCellUnderTheScreensHeadings) {
  const std::string csv = Export();
  const std::vector<std::string> lines = CsvLines(csv);
  EXPECT_EQ(lines.size(), 9u + 16 + 10 + 58 + 58 + 62 + 62 + 24 + 24 + 13);
  // Equal counts show that no LF was written without its CR.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), std::count(csv.begin(), csv.end(), '\r'));
  EXPECT_EQ(lines[0],
            "SCREEN,CH No.,CHANNEL,LOCK-OUT,LOW PWR,DUP,CH No.,CHANNEL,LOCK-OUT,"
            "LOW PWR,DUP");
  EXPECT_EQ(lines[CsvRowIndex(lines, "wx", 0)], "SCREEN,CH No.,CH INH,LOCK-OUT");
  EXPECT_EQ(lines[CsvRowIndex(lines, "wx", 10)], "wx,10,,L");
  EXPECT_EQ(lines[CsvRowIndex(lines, "int", 1)], "int,1,I,L,P,,60,,,,D");
  // The "-" marks a cell that does not apply to the row, which differs from the empty text of a
  // flag that is off.
  EXPECT_EQ(lines[CsvRowIndex(lines, "int", 2)], "int,1A,,,,-,60A,,,,-");
  EXPECT_EQ(lines[CsvRowIndex(lines, "int-free", 0)],
            "SCREEN,CH No.,CH INH,LOCK-OUT,LOW PWR,RX FREQ. [MHz],TX FREQ. [MHz]");
  // P4 holds zero bytes in the blank image. They show as 21.8000 for receive and 0.0000 for
  // transmit, because the stored receive value counts steps from 21.8 MHz and the transmit value
  // counts from 0.
  EXPECT_EQ(lines[CsvRowIndex(lines, "int-free", 19)], "int-free,P4,,,,21.8000,0.0000");
  EXPECT_EQ(lines[CsvRowIndex(lines, "common", 0)], "SCREEN,TITLE,VALUE,TITLE,VALUE");

  // With `--csv` the records go to the file, so standard output has to stay empty. The file holds
  // the heading and ten rows of wx, eleven lines.
  const CliRun one = Run({"--export", boat, "--screen", "wx", "--csv", dir / "wx.csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(CsvLines(dir.Read("wx.csv")).size(), 11u);

  // The parent directory does not exist, and the program must report that instead of creating it.
  const CliRun nowhere = Run({"--export", boat, "--csv", dir / "no/such/dir/x.csv"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(Contains(nowhere.err, "x.csv: Path not found")) << nowhere.err;
}

// Export, then import into the same file: no byte changes, whatever the file holds and
// however its text is spelled.
TEST_F(CliRunnerTest, ExportThenImportChangesNoByte) {
  // The same clone data in another spelling: lower-case hex digits and LF line ends. If an import
  // without changes rewrote the file in its canonical form, the comparison of this text at the end
  // of the loop would fail.
  std::string lowerLf;
  for (const std::string& line : CsvLines(CloneText(NoiseImage(7)))) {
    std::string lower = line;
    // The lambda takes unsigned char because `std::tolower` is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    lowerLf += lower + "\n";
  }
  const std::pair<std::string, std::string> images[] = {
      {"boat.qlx", dir.Read("boat.qlx")},
      {"zero.qlx", CloneText(BlankImage())},
      {"noise1.qlx", CloneText(NoiseImage(1))},
      {"noise2.qlx", CloneText(NoiseImage(2))},
      {"spelled.qlx", lowerLf},
  };
  // The noise images hold arbitrary bytes, including ones the screens may not show properly, so
  // the round trip must keep a cell's stored bytes when its text is unchanged.
  for (const auto& [name, content] : images) {
    dir.Write(name, content);
    const CliRun exported = Run({"--export", dir / name, "--csv", dir / "round.csv"});
    ASSERT_EQ(exported.status, 0) << name << ": " << exported.err;
    const CliRun imported = Run({"--import", dir / "round.csv", "--into", dir / name});
    EXPECT_EQ(imported.status, 0) << name << ": " << imported.err;
    EXPECT_TRUE(Contains(imported.out, "no cell changed")) << name << ": " << imported.out;
    // Compares the raw text of the file and not the decoded image, so a change of letter case or
    // line ends counts as well.
    EXPECT_EQ(dir.Read(name), content) << name;
  }
}

// Follows five edits from the CSV to single bits and bytes of the image, then back to the text of
// the screens.
TEST_F(CliRunnerTest, ImportStoresChangedValuesThroughTheCodec) {
  std::vector<std::string> lines = CsvLines(Export());
  SetCsvCell(lines, "int", 1, 2, "");                // channel 1 INT inhibit off
  SetCsvCell(lines, "usa", 1, 3, "l");               // channel 1 USA lock-out, typed in lower case
  SetCsvCell(lines, "wx", 10, 3, "");                // WX 10 lock-out off
  SetCsvCell(lines, "int-free", 19, 6, "156.025");   // P4 TX
  SetCsvCell(lines, "usa-free", 20, 5, "156.0125");  // P5 RX, on the other free screen
  dir.Write("edit.csv", CsvJoin(lines));
  const CliRun run = Run({"--import", dir / "edit.csv", "--into", boat});
  ASSERT_EQ(run.status, 0) << run.err;
  // The count is of cells, and it matches the five edits above, made on five different cells.
  EXPECT_EQ(run.out, boat + ": 5 cells changed\n");

  const MemoryImage image = ImageOf(boat);
  // Trace of the byte: 0x0F loses 0x08, the INT inhibit, and gains 0x40, the USA lock-out, which
  // gives 0x47. Two screens edit the same byte, so neither edit may write back an old copy of the
  // rest.
  EXPECT_EQ(image.ReadByte(0x22), 0x47);
  EXPECT_EQ(image.ReadByte(0x12B), 0x00);
  // P4 transmit counts steps of 12.5 kHz from zero: 156.025 / 0.0125 = 12482 = 0x30C2, stored with
  // the low byte first.
  EXPECT_EQ(image.ReadBytes(0x130, 2), Bytes("\xC2\x30", 2));
  // P5 receive counts from 21.8 MHz: (156.0125 - 21.8) / 0.0125 = 10737 = 0x29F1, again with the
  // low byte first.
  EXPECT_EQ(image.ReadBytes(0x136, 2), Bytes("\xF1\x29", 2));
  EXPECT_EQ(dir.Read("boat.qlx"), CloneText(image));  // written in the canonical form

  // The file now shows what the CSV said, in the screens' own spelling.
  const std::vector<std::string> after = CsvLines(Export());
  EXPECT_EQ(after[CsvRowIndex(after, "int-free", 19)], "int-free,P4,,,,21.8000,156.0250");
  // This value was typed on usa-free and is read here on int-free: the two screens show the same
  // receive frequency from one place in memory.
  EXPECT_EQ(after[CsvRowIndex(after, "int-free", 20)], "int-free,P5,,,,156.0125,0.0000");
  EXPECT_EQ(after[CsvRowIndex(after, "usa", 1)], "usa,1,,L,,D,60,,,,D");
}

// Every family of cells, from a blank image: what each value stores, and how the screens
// show it afterwards.
TEST_F(CliRunnerTest, ImportReachesEveryKindOfCell) {
  dir.Write("blank.qlx", CloneText(BlankImage()));
  const std::string blank = dir / "blank.qlx";
  // `row` counts from 1 and `field` counts the screen name as 0, as SetCsvCell expects. `stored`
  // is what memory holds after all the edits together, so two cells that share a byte list the
  // same value: DISABLE and ACCEPT both expect 0x0A at 0x1A2.
  struct Case {
    std::string screen;
    int row;
    int field;
    std::string value;
    int address;
    // The bytes are given with a length because several contain zeros, at which a plain literal
    // would end. Two can be followed by hand: -5:30 is -330 minutes, 0xFEB6 with the low byte
    // first, and the identity 0123456789 is kept as the pairs 1, 23, 45, 67 and 89, followed by
    // 0x1E, which is 0xFF less their sum of 225.
    Bytes stored;
    std::string shown;
  } cases[] = {
      {"memory", 4, 2, "INT 16", 0x159, Bytes("\x20\x00\x80", 3), "INT  16"},
      {"memory", 1, 2, "wx 3", 0x150, Bytes("\x02\x00\x20", 3), "WX    3"},
      {"memory", 2, 7, "usa 70a", 0x183, Bytes("\x8D\x00\x40", 3), "USA  70A"},
      {"memory", 13, 7, "USA 16", 0x12C, Bytes("\x20\x00\x40\x9F", 4), "USA  16"},
      {"memory", 6, 4, "P", 0x161, Bytes("\x02", 1), "P"},
      {"common", 1, 2, "120", 0x1A0, Bytes("\xB0\x84", 2), "120"},
      {"common", 2, 2, "-5:30", 0x1CE, Bytes("\xB6\xFE", 2), "-5:30"},
      {"common", 3, 2, "disable", 0x1A2, Bytes("\x0A", 1), "DISABLE"},
      {"common", 9, 4, "ACCEPT", 0x1A2, Bytes("\x0A", 1), "ACCEPT"},
      {"common", 4, 2, "7", 0x1C9, Bytes("\x60", 1), "7"},
      {"common", 9, 2, "850", 0x1CC, Bytes("\x0D", 1), "850"},
      {"common", 12, 2, "2", 0x1C8, Bytes("\x81", 1), "2"},
      {"common", 5, 4, "0123456789", 0x000, Bytes("\x01\x17\x2D\x43\x59\x1E", 6), "0123456789"},
      {"common", 8, 4, "999", 0x1A3, Bytes("\x06\x27", 2), "999"},
      {"common", 11, 4, "127", 0x1CB, Bytes("\x7F", 1), "127"},
      {"int-free", 24, 5, "199.9875", 0x146, Bytes("\xAF\x37", 2), "199.9875"},
  };
  std::vector<std::string> lines = CsvLines(Run({"--export", blank}).out);
  // All edits go into one CSV and one import, so the cases also show that they do not disturb each
  // other.
  for (const Case& c : cases) SetCsvCell(lines, c.screen, c.row, c.field, c.value);
  dir.Write("all.csv", CsvJoin(lines));
  const CliRun run = Run({"--import", dir / "all.csv", "--into", blank});
  ASSERT_EQ(run.status, 0) << run.err;
  const MemoryImage image = ImageOf(blank);
  const std::vector<std::string> after = CsvLines(Run({"--export", blank}).out);
  for (const Case& c : cases) {
    EXPECT_EQ(image.ReadBytes(c.address, static_cast<int>(c.stored.size())), c.stored)
        << c.screen << " " << c.row << " " << c.value;
    const std::string& line = after[CsvRowIndex(after, c.screen, c.row)];
    // The cell is compared with the screen's own spelling, so "wx 3" typed in lower case has to
    // come back as "WX    3".
    EXPECT_EQ(ParseCsv(line).rows.at(0).fields.at(static_cast<size_t>(c.field)), c.shown) << line;
  }
  // The WX channel took the row's LOW PWR and DUP cells away.
  EXPECT_TRUE(after[CsvRowIndex(after, "memory", 1)].starts_with("memory,0,WX    3,,-,-,16,"));

  // A CSV may already write what a changed channel makes of the row's other cells.
  lines = after;
  // Row 1 goes from a WX channel to an INT one and row 4 the other way. LOW PWR and DUP are
  // written as the new channel leaves them, "-" for WX.
  SetCsvCell(lines, "memory", 1, 2, "INT 88");
  SetCsvCell(lines, "memory", 1, 4, "");
  SetCsvCell(lines, "memory", 1, 5, "D");
  SetCsvCell(lines, "memory", 4, 2, "WX 1");
  SetCsvCell(lines, "memory", 4, 4, "-");
  SetCsvCell(lines, "memory", 4, 5, "-");
  dir.Write("row.csv", CsvJoin(lines));
  const CliRun rows = Run({"--import", dir / "row.csv", "--into", blank});
  EXPECT_EQ(rows.status, 0) << rows.err;
  // Six cells of the CSV differ from the export, but two are counted: the other four follow from
  // the channel changes and are not changes of their own.
  EXPECT_EQ(rows.out, blank + ": 2 cells changed\n");

  // Values the cells refuse, each with its rule; nothing is written.
  const std::string before = dir.Read("blank.qlx");
  // `message` is a part of the expected text, cut so that it covers the column title, the typed
  // value and the rule that was broken.
  struct Refused {
    std::string screen;
    int row;
    int field;
    std::string value;
    std::string message;
  } refused[] = {
      {"memory", 13, 7, "INHIBIT",
       "CH16), CHANNEL: \"INHIBIT\" is not taken on this row; the file holds \"USA  16\"; the "
       "cell takes a channel such as INT 16, USA 70A, 88 or F1 (no INHIBIT and no WX)"},
      {"memory", 3, 2, "INT 117", "CHANNEL: \"INT 117\" names no channel; the file holds \"0\""},
      {"common", 2, 2, "13:30",
       "U TIME DIFFER), VALUE: \"13:30\" is out of range; the file holds \"-5:30\"; the cell "
       "takes hours and minutes from -13:00 to 13:00"},
      {"common", 11, 4, "128", "SCRAMBLER CODE), VALUE: \"128\" is out of range"},
      {"common", 5, 4, "12345", "DSC ID), VALUE: \"12345\" is not ten digits"},
      {"common", 3, 2, "MAYBE",
       "HAILER), VALUE: \"MAYBE\" is not one of the choices; the file holds \"DISABLE\"; the "
       "cell takes one of ENABLE, DISABLE"},
      {"common", 12, 4, "1",
       "VALUE: \"1\" cannot be set: the cell does not apply to this row; the file holds "
       "\"----------\""},
  };
  // The import of row.csv has changed the file since the last export. Starting from a new export
  // leaves the refused cells as the sole differences.
  lines = CsvLines(Run({"--export", blank}).out);
  for (const Refused& r : refused) SetCsvCell(lines, r.screen, r.row, r.field, r.value);
  dir.Write("bad.csv", CsvJoin(lines));
  const CliRun bad = Run({"--import", dir / "bad.csv", "--into", blank});
  EXPECT_EQ(bad.status, 1);
  // All seven messages are looked for in the output of one run, so the import must collect the
  // faults and not stop at the first.
  for (const Refused& r : refused) EXPECT_TRUE(Contains(bad.err, r.message)) << bad.err;
  EXPECT_EQ(dir.Read("blank.qlx"), before);
}

// Each case damages a CSV that is otherwise good. The expected line numbers are computed from the
// section positions, so they follow when a section grows.
TEST_F(CliRunnerTest, ImportRefusesBadCsvNamingTheLineAndWritesNothing) {
  const std::vector<std::string> good = CsvLines(Export());
  const size_t wxHeading = CsvRowIndex(good, "wx", 0);
  const size_t intRow1 = CsvRowIndex(good, "int", 1);
  // Works on a copy of `good`, so no case inherits the damage of the one before it.
  auto edited = [&](auto change) {
    std::vector<std::string> lines = good;
    change(lines);
    return CsvJoin(lines);
  };
  // Turns an index from 0 into the line number from 1 that the program prints. The case with a
  // sep= line adds one more, because that line counts too.
  auto line = [](size_t index) { return "line " + std::to_string(index + 1) + ": "; };
  struct Case {
    std::string what;
    std::string csv;
    // A case may list several messages; all of them must come from the one import.
    std::vector<std::string> messages;
  } cases[] = {
      {"UTF-16",
       "\xFF\xFE" + Utf16(CsvJoin(good), false),
       {"line 1: the file is UTF-16 text; save it as UTF-8"}},
      {"UTF-16 without its mark",
       Utf16(CsvJoin(good), false),
       {"line 1: the file is UTF-16 text; save it as UTF-8"}},
      {"UTF-16, big-endian",
       Utf16(CsvJoin(good), true),
       {"line 1: the file is UTF-16 text; save it as UTF-8"}},
      {"NUL bytes", CsvJoin(good) + std::string(1, '\0'), {"line 1: the file is not text"}},
      {"one sheet of a workbook saved as CSV",
       WithoutScreenColumn(good, "int"),
       {"line 1: the headings of screen int or usa without the SCREEN column before them: one "
        "sheet of a workbook saved as CSV; import the workbook itself (.xlsx)"}},
      {"another sheet saved as CSV",
       WithoutScreenColumn(good, "int-private"),
       {"line 1: the headings of screen int-private or usa-private without"}},
      {"bad quoting",
       edited([&](auto& l) { l[intRow1] = "int,1,I\"x,L,P,,60,,,,D"; }),
       {line(intRow1) + "a quote inside the unquoted field 3"}},
      {"unclosed quote",
       edited([&](auto& l) { l[intRow1] = "int,\"1,I,L,P,,60,,,,D"; }),
       {line(intRow1) + "the quoted field 2 is not closed"}},
      {"empty", "\r\n,,\r\n", {"line 1: the CSV holds no records"}},
      {"no heading",
       edited([&](auto& l) { l.erase(l.begin()); }),
       {"line 1: the first record must be a heading"}},
      {"wrong heading",
       edited([&](auto& l) { l[0].replace(l[0].find("LOCK-OUT"), 8, "LOCKOUT"); }),
       {"line 1: the heading \"LOCKOUT\" should be \"LOCK-OUT\" on screen memory"}},
      {"heading too short",
       edited([&](auto& l) { l[wxHeading] = "SCREEN,CH No.,CH INH"; }),
       {line(wxHeading) + "the heading names 2 columns; screen wx has 3"}},
      {"extra row",
       edited([&](auto& l) { l.insert(l.begin() + intRow1 - 1, l[intRow1 - 2]); }),
       {line(intRow1 - 1) + "screen wx has 10 rows; this is row 11"}},
      {"missing row",
       edited([&](auto& l) { l.erase(l.begin() + intRow1 - 2); }),
       {line(intRow1 - 3) + "screen wx has 10 rows, the CSV only 9"}},
      {"too few fields",
       edited([&](auto& l) { l[intRow1] = "int,1,I,L,P,,60,,,"; }),
       {line(intRow1) + "9 columns after the screen name; screen int has 10"}},
      {"label changed",
       edited([&](auto& l) { l[intRow1] = "int,2,I,L,P,,60,,,,D"; }),
       {line(intRow1) + "CH No. is \"2\", but row 1 of screen int is \"1\""}},
      {"label changed, after a sep= line",
       "sep=,\r\n" + edited([&](auto& l) { l[intRow1] = "int,2,I,L,P,,60,,,,D"; }),
       {line(intRow1 + 1) + "CH No. is \"2\""}},
      {"unknown screen",
       edited([&](auto& l) { l[wxHeading + 1].replace(0, 2, "wy"); }),
       {line(wxHeading + 1) + "unknown screen \"wy\"; the screens are memory, wx,"}},
      {"mixed sections",
       edited([&](auto& l) { l[wxHeading + 2].replace(0, 2, "int"); }),
       {line(wxHeading + 2) + "a row of screen \"int\" under the heading of screen wx"}},
      {"screen twice",
       CsvJoin(good) + CsvJoin({good.begin() + static_cast<long>(wxHeading),
                                good.begin() + static_cast<long>(wxHeading) + 11}),
       {line(good.size()) + "screen wx appears a second time (first at line " +
        std::to_string(wxHeading + 1) + ")"}},
      {"values",
       edited([&](auto& l) {
         // Five faults of different kinds in one file: a value that is no choice, a cell that does
         // not apply, a frequency below 100 MHz, a decimal comma, and "156.02500", whose nine
         // characters exceed the limit of eight.
         SetCsvCell(l, "int", 1, 2, "X");
         SetCsvCell(l, "int", 2, 5, "D");
         SetCsvCell(l, "int-free", 19, 5, "99.9875");
         SetCsvCell(l, "int-free", 20, 5, "156,025");
         SetCsvCell(l, "int-free", 21, 5, "156.02500");
       }),
       {line(intRow1) + "screen int, row 1 (CH No. 1), CH INH: \"X\" is not one of the "
                        "choices; the file holds \"I\"; the cell takes I or blank",
        line(intRow1 + 1) + "screen int, row 2 (CH No. 1A), DUP: \"D\" cannot be set: the cell "
                            "does not apply to this row; the file holds \"-\"",
        "screen int-free, row 19 (CH No. P4), RX FREQ. [MHz]: \"99.9875\" is out of range; the "
        "file holds \"21.8000\"; the cell takes a frequency from 100 to 199.9875 MHz in steps "
        "of 12.5 kHz",
        "row 20 (CH No. P5), RX FREQ. [MHz]: \"156,025\" holds the character \",\", which the "
        "cell does not take (it takes .0123456789); the file holds \"21.8000\"; the cell takes "
        "a frequency from 100 to 199.9875 MHz in steps of 12.5 kHz (a decimal comma: write the "
        "number with a point, such as 156.025)",
        "row 21 (CH No. P6), RX FREQ. [MHz]: \"156.02500\" is longer than the 8 characters"}},
      {"one memory, two values",
       edited([&](auto& l) {
         SetCsvCell(l, "int-free", 19, 5, "156.0250");
         SetCsvCell(l, "usa-free", 19, 5, "156.0500");
       }),
       {"screen int-free, row 19 (CH No. P4), RX FREQ. [MHz]: \"156.0250\" and line 317: "
        "screen usa-free, row 19 (CH No. P4), RX FREQ. [MHz]: \"156.0500\" are two different "
        "changes to the same memory; change one of them only"}},
  };
  const std::string before = dir.Read("boat.qlx");
  for (const Case& c : cases) {
    dir.Write("bad.csv", c.csv);
    const CliRun run = Run({"--import", dir / "bad.csv", "--into", boat});
    EXPECT_EQ(run.status, 1) << c.what;
    for (const std::string& message : c.messages) {
      // A message that begins with "line " must come directly after the file name, which pins the
      // line number to the start of the report. The others name a screen or row first and may
      // stand anywhere in the output.
      EXPECT_TRUE(Contains(run.err, "bad.csv: " + message) ||
                  (message.find("line ") != 0 && Contains(run.err, message)))
          << c.what << ": " << run.err;
    }
    // The refusal has to say that the target was left alone, and the next check compares the
    // file's text to prove it.
    EXPECT_TRUE(Contains(run.err, boat + " is unchanged")) << c.what;
    EXPECT_EQ(dir.Read("boat.qlx"), before) << c.what;
  }
}

// The texts differ from a plain export in their wrapping, not in their cells, so "no cell changed"
// shows that the whole CSV was understood.
TEST_F(CliRunnerTest, ImportTakesWhatSpreadsheetsWrite) {
  std::string lf;
  for (const std::string& line : CsvLines(Export())) lf += line + "\n";
  const std::pair<std::string, std::string> texts[] = {
      {"byte-order mark", "\xEF\xBB\xBF" + Export()},
      {"LF line ends", lf},
      {"trailing empty records", Export() + ",,,,\r\n\r\n"},
      // Excel's first line naming the separator, also after a byte-order mark.
      {"a sep= line", "sep=;\r\n" +
                          [&] {
                            // CsvRecord writes the line end itself, so the records are simply
                            // joined.
                            std::string semicolons;
                            for (const CsvRow& row : ParseCsv(Export()).rows)
                              semicolons += CsvRecord(row.fields, ';');
                            return semicolons;
                          }()},
      {"a sep= line after a byte-order mark", "\xEF\xBB\xBFsep=,\n" + Export()},
      {"one screen only", CsvJoin([&] {
         // The common section is the last one, so everything from its heading to the end is a
         // complete CSV of one screen. Screens that are left out must not count as missing.
         const std::vector<std::string> all = CsvLines(Export());
         const size_t first = CsvRowIndex(all, "common", 0);
         return std::vector<std::string>(all.begin() + static_cast<long>(first), all.end());
       }())},
  };
  for (const auto& [what, csv] : texts) {
    dir.Write("in.csv", csv);
    const CliRun run = Run({"--import", dir / "in.csv", "--into", boat});
    EXPECT_EQ(run.status, 0) << what << ": " << run.err;
    EXPECT_TRUE(Contains(run.out, "no cell changed")) << what;
  }
}

TEST_F(CliRunnerTest, ImportLeavesTheFileAloneWhenNothingChangedInMeaning) {
  // What spreadsheets make of an export they saved without an edit: every record padded to
  // the widest section, numbers and channels spelled their way, another separator.
  std::vector<std::string> lines = CsvLines(Export());
  // Gives the first memory row a real channel, so that "int16" further down has something to
  // respell. This import changes boat.qlx, which is why the texts below come from exports made
  // after it.
  SetCsvCell(lines, "memory", 1, 2, "INT 16");
  dir.Write("in.csv", CsvJoin(lines));
  ASSERT_EQ(Run({"--import", dir / "in.csv", "--into", boat}).out, boat + ": 1 cell changed\n");
  std::vector<std::string> respelled = CsvLines(Export());
  // P4 holds 21.8000, which lies below the 100 MHz a new value needs. It has to pass because it
  // equals what the file holds. The same goes for "021.80000", although it is longer than the
  // eight characters that a new value may have.
  SetCsvCell(respelled, "int-free", 19, 5, "21.8");
  SetCsvCell(respelled, "usa-free", 19, 5, "021.80000");
  SetCsvCell(respelled, "memory", 1, 2, "int16");
  SetCsvCell(respelled, "common", 3, 2, " enable ");
  std::string padded;
  for (const std::string& line : CsvLines(Export())) {
    const size_t fields = ParseCsv(line).rows.at(0).fields.size();
    // The widest records have 11 fields with the screen name. A wx record has 4 and gets 7 commas.
    // The subtraction is unsigned, so a record of more than 11 fields would make it wrap.
    padded += line + std::string(11 - fields, ',') + "\r\n";
  }
  std::string semicolons;
  for (const CsvRow& row : ParseCsv(Export()).rows) semicolons += CsvRecord(row.fields, ';');
  std::string tabs;
  for (const CsvRow& row : ParseCsv(Export()).rows) tabs += CsvRecord(row.fields, '\t');
  const std::pair<std::string, std::string> texts[] = {
      {"padded to the widest section", padded},
      {"numbers and channels respelled", CsvJoin(respelled)},
      {"semicolons", semicolons},
      {"tabs", tabs},
  };
  const std::string before = dir.Read("boat.qlx");
  // Taken after the last import that changes boat.qlx. The runs on zero.qlx in between write to
  // another file.
  const auto stamp = std::filesystem::last_write_time(boat);
  // An identity whose leading zero a spreadsheet dropped is the identity the file holds.
  MemoryImage withZero = ImageOf(boat);
  // Ten digits give a valid identity, so the result may be dereferenced here. The leading zero is
  // what the next steps are about.
  withZero.WriteBytes(kDscIdAddress, *IdentityBytes("0123456789"));
  const std::string zero = dir.Write("zero.qlx", CloneText(withZero));
  std::vector<std::string> dropped = CsvLines(Run({"--export", zero}).out);
  SetCsvCell(dropped, "common", 5, 4, "123456789");
  dir.Write("in.csv", CsvJoin(dropped));
  EXPECT_EQ(Run({"--import", dir / "in.csv", "--into", zero}).out,
            zero + ": no cell changed; the file is left as it was\n");
  // Two digits are gone here. Putting back one zero gives 023456789, which is still not ten
  // digits, so the import must fail.
  SetCsvCell(dropped, "common", 5, 4, "23456789");  // not the same identity
  dir.Write("in.csv", CsvJoin(dropped));
  EXPECT_EQ(Run({"--import", dir / "in.csv", "--into", zero}).status, 1);
  for (const auto& [what, csv] : texts) {
    dir.Write("in.csv", csv);
    const CliRun run = Run({"--import", dir / "in.csv", "--into", boat});
    EXPECT_EQ(run.status, 0) << what << ": " << run.err;
    EXPECT_EQ(run.out, boat + ": no cell changed; the file is left as it was\n") << what;
    EXPECT_EQ(dir.Read("boat.qlx"), before) << what;
    // The text alone could not tell a skipped write from one that stored the same bytes; an
    // unchanged time stamp shows that the file was not written again.
    EXPECT_EQ(std::filesystem::last_write_time(boat), stamp) << what;
  }
}

TEST_F(CliRunnerTest, AnUnchangedCellNeverOverridesAChangedOneOnTheSameMemory) {
  // P4's receive frequency shows on both free-channel screens; the file changes it on one and
  // respells it on the other, in either order.
  const std::string original = dir.Read("boat.qlx");
  // The type is spelled out in the first pair because the element type of the list is deduced from
  // it. The second pair swaps the roles, so that the edit stands once before and once after the
  // cell that keeps the old value.
  for (const auto& [changed, respelled] :
       {std::pair{"int-free", "usa-free"}, {"usa-free", "int-free"}}) {
    // The pass before has changed the file, so each order starts from the same contents.
    dir.Write("boat.qlx", original);
    std::vector<std::string> lines = CsvLines(Export());
    SetCsvCell(lines, changed, 19, 5, "156.05");
    // "21.8" is the value the file already holds. If it were treated as an edit, it would either
    // undo the change on the other screen or be reported as a conflict with it.
    SetCsvCell(lines, respelled, 19, 5, "21.8");
    SetCsvCell(lines, respelled, 20, 5, "156.0250");  // the same change twice agrees
    SetCsvCell(lines, changed, 20, 5, "156.025");
    dir.Write("in.csv", CsvJoin(lines));
    const MemoryImage old = ImageOf(boat);
    const CliRun run = Run({"--import", dir / "in.csv", "--into", boat});
    ASSERT_EQ(run.status, 0) << changed << ": " << run.err;
    // The P5 change is written on both screens but counts once, because both cells stand for the
    // same memory. P4 is the other one.
    EXPECT_EQ(run.out, boat + ": 2 cells changed\n") << changed;
    MemoryImage expected = old;
    // 10740 is 0x29F4, stored with the low byte first.
    expected.WriteBytes(0x132, Bytes("\xF4\x29", 2));  // (156.05 - 21.8) / 0.0125 = 10740
    expected.WriteBytes(0x136, Bytes("\xF2\x29", 2));  // 156.025: 10738
    // Comparing the whole image also shows that no byte outside the two frequencies moved.
    EXPECT_EQ(ImageOf(boat).Raw(), expected.Raw()) << changed;
  }
}

// A time difference below zero that is read as a time of day wraps around midnight: 24:00 - 5:30 =
// 18:30, which is also 6:30 PM, and 23:00 stands for -1:00. The hint has to name the cause, since
// the value alone would puzzle the user.
TEST_F(CliRunnerTest, SpreadsheetDamageIsRefusedWithAHint) {
  struct Case {
    std::string screen;
    int row;
    int field;
    std::string value;
    std::string hint;
  } cases[] = {
      {"common", 2, 2, "18:30:00", "made a time of day of the time difference"},
      {"common", 2, 2, "6:30 PM", "made a time of day of the time difference"},
      {"common", 2, 2, "23:00", "made a time of day of the time difference"},
      {"common", 5, 4, "123456789",
       "an identity that lost its leading zero when a spreadsheet read it as a number; open the "
       "column as text and write all ten digits, 0123456789"},
      {"int-free", 19, 6, "156,025", "a decimal comma"},
      // LibreOffice's "Detect special numbers" takes -5:30 for a duration.
      {"common", 2, 2, "-05:30:00", "made a duration of the time difference"},
      {"common", 2, 2, "-5:30:00", "made a duration of the time difference"},
      // What word processors and some spreadsheets put for a minus, and other characters.
      {"common", 2, 2, "\u22125:30",
       "\"\u22125:30\" holds U+2212 MINUS SIGN, not a plain \"-\"; type a plain \"-\""},
      {"common", 2, 2, "\u20135:30", "holds U+2013 EN DASH, not a plain \"-\""},
      {"int-free", 19, 6, "156\u2009025", "holds U+2009 (\"\u2009\"), a character beyond ASCII"},
      {"common", 1, 2, "\u00e9",
       "holds U+00E9 (\"\u00e9\"), a character beyond ASCII, which no cell takes; "
       "the file holds \"OFF\"; the cell takes"},
      {"common", 1, 2, "\xe9", "holds the byte 0xE9, which is not UTF-8 text"},
  };
  const std::string before = dir.Read("boat.qlx");
  for (const Case& c : cases) {
    // Starts from a new export for each case, so one damaged cell is the sole reason for the
    // refusal.
    std::vector<std::string> lines = CsvLines(Export());
    SetCsvCell(lines, c.screen, c.row, c.field, c.value);
    dir.Write("in.csv", CsvJoin(lines));
    const CliRun run = Run({"--import", dir / "in.csv", "--into", boat});
    EXPECT_EQ(run.status, 1) << c.value;
    EXPECT_TRUE(Contains(run.err, c.hint)) << c.value << ": " << run.err;
    EXPECT_EQ(dir.Read("boat.qlx"), before) << c.value;
  }
  // Values that only look alike get no hint.
  for (const std::string value : {"13:30", "12345678"}) {
    std::vector<std::string> lines = CsvLines(Export());
    SetCsvCell(lines, "common", value.find(':') ? 2 : 5, value.find(':') ? 2 : 4, value);
    dir.Write("in.csv", CsvJoin(lines));
    const CliRun run = Run({"--import", dir / "in.csv", "--into", boat});
    EXPECT_EQ(run.status, 1) << value;
    EXPECT_FALSE(Contains(run.err, "spreadsheet")) << value << ": " << run.err;
  }
}

TEST_F(CliRunnerTest, WorkbookRoundTripAndWhatAFileIsByItsContent) {
  const std::string xlsx = dir / "boat.csv";  // a workbook under a CSV name is still one
  ASSERT_EQ(Run({"--export", boat, "--xlsx", xlsx}).status, 0);
  const std::string before = dir.Read("boat.qlx");
  // The file is named .csv but holds a workbook, so the import succeeds only if it goes by the
  // content and not by the name.
  const CliRun same = Run({"--import", xlsx, "--into", boat});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, boat + ": no cell changed; the file is left as it was\n");

  // The signature of an OLE compound file, padded with zeros. Old .xls workbooks and
  // password-protected new ones share this container.
  const std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(512, '\0');
  std::string encrypted = ole;
  // Stream names in such a container are UTF-16 little-endian, hence the zero after each letter.
  // The braces make a string of these two characters; parentheses would mean a count and a
  // character. This name is what separates the encrypted case from the plain .xls one.
  for (char c : std::string("EncryptedPackage")) encrypted += std::string{c, '\0'};
  const std::pair<std::string, std::string> refused[] = {
      {ole, "an old Excel workbook (.xls)"},
      {encrypted, "a workbook saved with a password (encrypted); save it again without a password"},
      {"PK\x03\x04 broken", "not a readable zip package"},
      {std::string("SCREEN,CH No.\0\r\n", 17), "line 1: the file is not text"},
  };
  for (const auto& [content, message] : refused) {
    // The last case is text under an .xlsx name, the reverse of the workbook above, and must get
    // the message for CSV text. Its length is given explicitly so that the zero byte inside it is
    // kept.
    dir.Write("in.xlsx", content);
    const CliRun run = Run({"--import", dir / "in.xlsx", "--into", boat});
    EXPECT_EQ(run.status, 1) << message;
    EXPECT_TRUE(Contains(run.err, "in.xlsx: " + message)) << run.err;
  }
  EXPECT_EQ(dir.Read("boat.qlx"), before);
}

TEST_F(CliRunnerTest, DiffListsTheCellsAndBytesThatDiffer) {
  MemoryImage other = ImageOf(boat);
  // 0x0F less 0x04, the lock-out bit, gives 0x0B.
  other.WriteByte(0x22, 0x0B);   // channel 1: lock-out cleared
  other.WriteByte(0x1B0, 0x55);  // a byte that no screen shows
  dir.Write("other.qlx", CloneText(other));

  const CliRun same = Run({"--diff", boat, boat});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");

  const CliRun differ = Run({"--diff", boat, dir / "other.qlx"});
  // The statuses work as in the diff tool: 0 for equal, 1 for different and 2 for trouble. A
  // missing file therefore gives 2 here, while the other commands end with 1.
  EXPECT_EQ(differ.status, 1);
  // Cells come first, then bytes. The byte behind a listed cell appears again in the second part,
  // and 0x01B0 has no cell and shows up there alone. The exact comparison also rules out further
  // lines.
  EXPECT_EQ(differ.out,
            "screen int, row 1 (CH No. 1), LOCK-OUT: \"L\" -> \"\"\n"
            "byte 0x0022: 0F -> 0B\n"
            "byte 0x01B0: 00 -> 55\n");

  const CliRun missing = Run({"--diff", boat, dir / "none.qlx"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err, "none.qlx: File not found"));
}

TEST_F(CliRunnerTest, MessagesSayWhatAFileIsAndEscapeItsName) {
  dir.MakeDir("folder.qlx");
  // Opening a FIFO for reading normally waits for a writer, and there is none here. A program that
  // opened it without looking at its type first could hang this test.
  ASSERT_EQ(mkfifo((dir / "fifo.qlx").c_str(), 0600), 0);
  // Two terminal control sequences, one that clears the screen and one that sets the window title.
  // Printed raw, they would act on the user's terminal.
  const std::string escape = "\x1b[2J\x1b]0;owned\a.qlx";
  dir.Write(escape, "not a clone data file");
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"--check", dir / "folder.qlx"}, dir / "folder.qlx" + ": is a directory"},
      {{"--show", dir / "fifo.qlx"}, dir / "fifo.qlx" + ": is not a regular file"},
      {{"--check", "/dev/null"}, "/dev/null: is not a regular file"},
      {{"--import", dir / "folder.qlx", "--into", boat}, dir / "folder.qlx" + ": is a directory"},
      {{"--export", boat, "--csv", dir / "folder.qlx"}, dir / "folder.qlx" + ": is a directory"},
      {{"--check", dir / escape}, "$'" + dir.path() + "/\\033[2J\\033]0;owned\\a.qlx': line 1: "},
      {{"--check", dir / "gone\n.qlx"}, "$'" + dir.path() + "/gone\\n.qlx': File not found"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.words);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_TRUE(run.err.starts_with("sw7240: " + c.err)) << run.err;
    // Searches the whole output, so that the raw name may not appear later in the message either.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
}

TEST_F(CliRunnerTest, AnOutputThatIsTheInputIsRefusedBeforeAnythingIsWritten) {
  const std::string before = dir.Read("boat.qlx");
  // A symbolic link and a hard link reach the same file under other names, so comparing the paths
  // as text would not be enough. Writing a CSV through either would destroy the clone data.
  ASSERT_EQ(symlink((dir / "boat.qlx").c_str(), (dir / "link.csv").c_str()), 0);
  ASSERT_EQ(link((dir / "boat.qlx").c_str(), (dir / "hard.csv").c_str()), 0);
  // The list also holds the name in upper case, which must be refused like the exact one.
  for (const std::string& output : {boat, dir / "BOAT.QLX", dir / "link.csv", dir / "hard.csv"}) {
    const CliRun run = Run({"--export", boat, "--csv", output});
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_EQ(run.err,
              "sw7240: " + output + ": is the same file as " + boat + "; nothing was written\n");
    // Checked inside the loop, so a failure belongs to the output name that caused it.
    EXPECT_EQ(dir.Read("boat.qlx"), before);
  }
  // Here the target of the import is also its source. The refusal must come from the file's
  // identity, not from a complaint that the clone data is no CSV.
  const CliRun import = Run({"--import", boat, "--into", boat});
  EXPECT_EQ(import.status, 1);
  EXPECT_TRUE(Contains(import.err, "is the same file as")) << import.err;
  EXPECT_EQ(dir.Read("boat.qlx"), before);
  // Another file of the same content is no reason to refuse.
  dir.Write("copy.csv", before);
  EXPECT_EQ(Run({"--export", boat, "--csv", dir / "copy.csv"}).status, 0);
}

// Status 0 is success, 1 a problem with a file and 2 a wrong command line. The case with screen
// "nope" names a file that does not exist and still expects 2, so the arguments are judged before
// any file is opened.
TEST_F(CliRunnerTest, ExitStatusesOfEveryOutcome) {
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string stream;  // "out" or "err"
    std::string text;
  } cases[] = {
      {{"--help"}, 0, "out", "usage: sw7240"},
      {{"--version"}, 0, "out", "sw7240 "},
      {{"--show"}, 2, "err", "usage: sw7240 --show FILE.QLX [--screen NAME]"},
      {{"--bogus"}, 2, "err", "Try 'sw7240 --help'"},
      {{"--show", "x.qlx", "--screen", "nope"}, 2, "err", "unknown screen \"nope\""},
      {{"--show", "x.qlx"}, 1, "err", "x.qlx: File not found"},
      {{"--import", "x.csv", "--into", "x.qlx"}, 1, "err", "x.csv: File not found"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.words);
    EXPECT_EQ(run.status, c.status) << c.words[0];
    // Checks the stream as well as the text: requested help belongs on standard output, while
    // usage given after a mistake goes to standard error.
    EXPECT_TRUE(Contains(c.stream == "out" ? run.out : run.err, c.text))
        << c.words[0] << ": " << run.out << run.err;
  }
}

}  // namespace
}  // namespace sw7240::test
