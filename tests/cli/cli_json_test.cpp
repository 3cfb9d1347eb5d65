// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "base/text.h"
#include "cli_fixture.h"
#include "platform/serial_diagnosis.h"
#include "sheets/csv.h"

namespace sw7240::test {
namespace {

using nlohmann::json;

// A JSON document of an option's output; a parse failure fails the test.
json Parsed(const std::string& text) {
  // Together these two checks allow one newline, at the very end: for "{}\n" the size is 3 and the
  // first newline is at 2. A line break inside a JSON string is written as an escape and does not
  // count.
  EXPECT_TRUE(text.ends_with("\n"));
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
  // With exceptions turned off, bad input gives a discarded value, which the next check reports.
  // EXPECT is used because the ASSERT macros cannot return from a function that has a result.
  json document = json::parse(text, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << text.substr(0, 200);
  return document;
}

// --show's text, split into screens, each its data rows, each its cells: the text between the
// "|" of a line (the "||" between two halves holds none).
std::vector<std::vector<std::vector<std::string>>> ShownCells(const std::string& text) {
  std::vector<std::vector<std::vector<std::string>>> screens;
  std::vector<std::string> lines;
  std::istringstream in(text);
  // An empty line closes a screen, so each screen, the last one too, must be followed by one;
  // lines after the last empty line are dropped.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) {
      lines.push_back(line);
      continue;
    }
    // Data rows: after the separator under the headings (the second frame line), up to the
    // bottom frame.
    size_t frames = 0;
    size_t first = 0;
    while (first < lines.size() && frames < 2) frames += lines[first++].starts_with("+") ? 1 : 0;
    std::vector<std::vector<std::string>> rows;
    // Stopping one line early leaves out the bottom frame. With a title frame, headings,
    // separator, two rows and bottom frame, the screen has 6 lines, first is 3, and i takes 3 and
    // 4.
    for (size_t i = first; i + 1 < lines.size(); ++i) {
      std::vector<std::string> cells;
      std::istringstream fields(lines[i]);
      // The variable line serves as scratch here; its text was already stored or was empty, and
      // the outer loop overwrites it.
      std::getline(fields, line, '|');  // before the first frame
      for (std::string cell; std::getline(fields, cell, '|');) {
        // The emptiness test comes before trimming. "|a||b|" gives a and b, while a cell of
        // blanks, as in "|   |", is kept as an empty text, so the column positions stay right.
        if (!cell.empty()) cells.push_back(Trimmed(cell));
      }
      rows.push_back(cells);
    }
    screens.push_back(rows);
    lines.clear();
  }
  return screens;
}

// Holds the JSON output to what the same options print as text or CSV, so that the two forms
// cannot drift apart unnoticed. A typical test runs an option with and without --json, parses the
// document with Parsed and looks up each value in the plain output; the report, port and table
// tests call the JSON builders directly. SetUp writes boat.qlx anew for each test from a fixed
// noise image, whose varied bytes show up a cell taken from the wrong place. Tests that depend on
// local time set TZ, call tzset, and undo both at their end.
class CliJsonTest : public CliFixture {
 protected:
  void SetUp() override { boat = dir.Write("boat.qlx", CloneText(NoiseImage(7))); }
  std::string boat;
};

// Three outputs of one file are set against each other: the cells come from the text, the column
// headings from the CSV, and the document must agree with both.
TEST_F(CliJsonTest, ShowGivesEveryCellOfTheTextWithTheHeadingsOfTheCsv) {
  const CliRun text = Run({"--show", boat});
  const CliRun asJson = Run({"--show", boat, "--json"});
  const CliRun csv = Run({"--export", boat});
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  EXPECT_EQ(asJson.err, "");
  const json document = Parsed(asJson.out);
  EXPECT_EQ(document["file"], boat);
  const auto shown = ShownCells(text.out);
  ASSERT_EQ(document["screens"].size(), 9u);
  ASSERT_EQ(shown.size(), 9u);

  // The CSV's heading records, screen by screen: SCREEN and the columns' headings.
  std::vector<std::vector<std::string>> headings;
  // The CSV repeats a heading record for each screen, marked by SCREEN in its first field. That
  // field is skipped, leaving the headings in column order.
  for (const CsvRow& row : ParseCsv(csv.out).rows) {
    if (!row.fields.empty() && row.fields[0] == "SCREEN") {
      headings.emplace_back(row.fields.begin() + 1, row.fields.end());
    }
  }
  ASSERT_EQ(headings.size(), 9u);

  // The order matters: the index also picks the screen in the document, the text and the CSV, and
  // the check of --screen common below relies on common being at index 8.
  const std::vector<std::string> names = {
      "memory", "wx", "int", "usa", "int-private", "usa-private", "int-free", "usa-free", "common"};
  for (size_t s = 0; s < 9; ++s) {
    const json& screen = document["screens"][s];
    SCOPED_TRACE(names[s]);
    EXPECT_EQ(screen["screen"], names[s]);
    EXPECT_NE(text.out.find("+[" + screen["title"].get<std::string>() + "]"), std::string::npos);
    std::vector<std::string> columnHeadings;
    for (const json& column : screen["columns"]) columnHeadings.push_back(column["heading"]);
    EXPECT_EQ(columnHeadings, headings[s]);
    ASSERT_EQ(screen["rows"].size(), shown[s].size());
    for (size_t r = 0; r < shown[s].size(); ++r) {
      const json& row = screen["rows"][r];
      ASSERT_EQ(row.size(), shown[s][r].size()) << "row " << r;
      for (size_t c = 0; c < row.size(); ++c) {
        const std::string cell = row[c]["text"];
        EXPECT_EQ(cell, shown[s][r][c]) << "row " << r << " column " << c;
        // A cell made up of dashes alone marks a value that does not apply. "----" counts as
        // dashes, "-1" does not, and neither does an empty cell, which still applies unless its
        // column names the rows.
        const bool dashes = !cell.empty() && cell.find_first_not_of('-') == std::string::npos;
        const bool naming = screen["columns"][c]["names_rows"];
        EXPECT_EQ(row[c]["applies"].get<bool>(), !naming && !dashes) << "row " << r << " " << c;
      }
    }
  }

  // Asking for one screen must give the same object as in the full document, still inside a
  // screens array.
  const json one = Parsed(Run({"--show", boat, "--screen", "common", "--json"}).out);
  ASSERT_EQ(one["screens"].size(), 1u);
  EXPECT_EQ(one["screens"][0], document["screens"][8]);
}

TEST_F(CliJsonTest, CheckGivesTheBlocksFoundAndTheProblemTheTextNames) {
  const std::string good = CloneText(BlankImage());
  const std::vector<std::string> lines = CsvLines(good);
  std::vector<std::string> bad = lines;
  bad[4] = "0040" + bad[4].substr(4);
  struct Case {
    std::string name;
    std::string content;  // nothing written when empty
    size_t blocks;
    json line;  // of the problem; null for none, or one without a line
  } cases[] = {
      {"good.qlx", good, 29, nullptr},
      {"record.qlx", CsvJoin(bad), 3, 5},
      {"short.qlx", CsvJoin({lines.begin(), lines.begin() + 11}), 10, 12},
      {"gone.qlx", "", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skipping the write leaves gone.qlx nonexistent; an empty file would be a different case.
    if (!c.content.empty()) dir.Write(c.name, c.content);
    const CliRun text = Run({"--check", dir / c.name});
    const CliRun run = Run({"--check", dir / c.name, "--json"});
    EXPECT_EQ(run.status, text.status);
    EXPECT_EQ(run.err, text.err);
    const json document = Parsed(run.out);
    EXPECT_EQ(document["file"], dir / c.name);
    EXPECT_EQ(document["complete"], text.status == 0);
    EXPECT_EQ(document["blocks_expected"], 29);
    ASSERT_EQ(document["blocks"].size(), c.blocks);
    for (size_t b = 0; b < c.blocks; ++b) {
      EXPECT_EQ(document["blocks"][b],
                json({{"line", b + 2}, {"address", 16 * b}, {"length", 16}}));
    }
    // A complete file still has a problems member, as an empty array, so a reader can loop over it
    // without testing for it.
    if (text.status == 0) {
      EXPECT_EQ(document["problems"], json::array());
      continue;
    }
    ASSERT_EQ(document["problems"].size(), 1u);
    const json& problem = document["problems"][0];
    EXPECT_EQ(problem["line"], c.line);
    // The message on standard error is the file, the line and this problem's message.
    const std::string where =
        c.line.is_null() ? "" : "line " + std::to_string(c.line.get<int>()) + ": ";
    EXPECT_EQ(text.err, "sw7240: " + dir / c.name + ": " + where +
                            problem["message"].get<std::string>() + "\n");
  }
}

TEST_F(CliJsonTest, HistoryGivesEachCopyOfTheTable) {
  // The stamps in the names are UTC, and Berlin shows both offsets: +02:00 in May, +01:00 in
  // winter. The last copy, at 23:00 on 31 December 2023, becomes midnight of 1 January 2024, so
  // the local date and year change too.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const std::string state = dir.MakeDir("state");
  dir.Write("state/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX", "x");
  dir.Write("state/20240102T090000Z_recovery_NONAME.QLX_OFF_1.QLX", "x");
  // Named before copies were numbered: it has no number.
  dir.Write("state/20231231T230000Z_replaced_BOAT.QLX_-.QLX", "x");
  // The lookup captures state by reference and returns a pointer into it, so state must stay alive
  // and unchanged while folder may use it. Null for another name means that it is not set.
  StateFolder folder(
      [&](const char* name) {
        return std::string(name) == "SW7240_STATE" ? state.c_str() : nullptr;
      },
      clock);
  Platform platform = MakePlatform();
  platform.stateFolder = &folder;
  const CliRun text = Run({"--history"}, platform);
  const CliRun run = Run({"--history", "--json"}, platform);
  EXPECT_EQ(run.status, 0);
  const json document = Parsed(run.out);
  EXPECT_EQ(document["folder"], state);
  // The folder path is pasted into the JSON source as it stands, which works as long as it holds
  // no quote or backslash. unix_seconds does not depend on the zone, while time carries the local
  // offset.
  EXPECT_EQ(document["copies"], json::parse(R"([
    {"time": "2024-05-01T16:30:05+02:00", "unix_seconds": 1714573805, "kind": "from-radio",
     "source": "ttyUSB0", "dsc_id": "0123456789", "number": 2,
     "path": ")" + state + R"(/20240501T143005Z_from-radio_ttyUSB0_0123456789_2.QLX"},
    {"time": "2024-01-02T10:00:00+01:00", "unix_seconds": 1704186000, "kind": "recovery",
     "source": "NONAME.QLX", "dsc_id": "OFF", "number": 1,
     "path": ")" + state + R"(/20240102T090000Z_recovery_NONAME.QLX_OFF_1.QLX"},
    {"time": "2024-01-01T00:00:00+01:00", "unix_seconds": 1704063600, "kind": "replaced",
     "source": "BOAT.QLX", "dsc_id": "-", "number": null,
     "path": ")" + state + R"(/20231231T230000Z_replaced_BOAT.QLX_-.QLX"}])"));
  // The same copies as the text's lines, in its order.
  std::istringstream lines(text.out);
  std::string line;
  std::getline(lines, line);  // the headings
  for (const json& copy : document["copies"]) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::string time = copy["time"];
    // Cuts the date and the time out of the ISO form: "2024-05-01T16:30:05+02:00" becomes
    // "2024-05-01 16:30:05", as the table prints it.
    EXPECT_TRUE(line.starts_with(time.substr(0, 10) + " " + time.substr(11, 8))) << line;
    EXPECT_TRUE(line.ends_with(copy["path"].get<std::string>())) << line;
  }
  unsetenv("TZ");
  tzset();

  // Nothing to list is an empty list, not an empty output.
  std::filesystem::remove_all(state);
  dir.MakeDir("state");
  EXPECT_EQ(Parsed(Run({"--history", "--json"}, platform).out)["copies"], json::array());
  // Here the variable is set but empty, which turns the state folder off. The document says so
  // with a null folder, and copies stays an array.
  StateFolder off(
      [](const char* name) { return std::string(name) == "SW7240_STATE" ? "" : nullptr; }, clock);
  platform.stateFolder = &off;
  const CliRun none = Run({"--history", "--json"}, platform);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(Parsed(none.out), json({{"folder", nullptr}, {"copies", json::array()}}));
}

TEST_F(CliJsonTest, DiffGivesEachDifferenceOfTheTextWhereShowHasIt) {
  const std::string other = dir.Write("other.qlx", CloneText(NoiseImage(8)));
  const CliRun text = Run({"--diff", boat, other});
  const CliRun run = Run({"--diff", boat, other, "--json"});
  // The status tells the results apart: 1 for files that differ, 0 for equal ones, and 2, checked
  // at the end, when a file is missing.
  EXPECT_EQ(run.status, 1);
  const json document = Parsed(run.out);
  EXPECT_EQ(document["a"], boat);
  EXPECT_EQ(document["b"], other);
  EXPECT_EQ(document["equal"], false);
  std::vector<std::string> lines;
  std::istringstream in(text.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The text has one line for each difference, the cells first and then the bytes. The index i
  // below runs through both groups in that order, so equal totals are needed before lines are
  // indexed.
  ASSERT_EQ(lines.size(), document["cells"].size() + document["bytes"].size());
  ASSERT_GT(document["cells"].size(), 100u);
  // The count belongs to the noise of seeds 7 and 8; another seed or a change to NoiseImage can
  // alter it.
  ASSERT_EQ(document["bytes"].size(), 463u);  // one byte happens to be equal

  std::map<std::string, json> shown;  // each file's --show document by its screen names
  for (const std::string& path : {boat, other}) {
    const json screens = Parsed(Run({"--show", path, "--json"}).out)["screens"];
    for (const json& screen : screens) {
      shown[path + " " + screen["screen"].get<std::string>()] = screen;
    }
  }
  size_t i = 0;
  for (const json& cell : document["cells"]) {
    const std::string& line = lines[i++];
    const std::string screen = cell["screen"];
    const int row = cell["row"];
    const std::string rowName = cell["row_name"];
    // A row without a name reads "row 3, " and one with a name "row 3 (", followed by the name and
    // "), ". Telling these apart catches a name that is in one output and not in the other.
    EXPECT_TRUE(line.starts_with("screen " + screen + ", row " + std::to_string(row) +
                                 (rowName.empty() ? ", " : " (")))
        << line;
    if (!rowName.empty()) {
      EXPECT_NE(line.find(" " + rowName + "), "), std::string::npos) << line;
    }
    EXPECT_TRUE(line.ends_with(", " + cell["heading"].get<std::string>() + ": \"" +
                               cell["a"].get<std::string>() + "\" -> \"" +
                               cell["b"].get<std::string>() + "\""))
        << line;
    // Row and column count from 1 in the rows and columns of --show's document.
    const size_t r = static_cast<size_t>(row - 1);
    const size_t c = static_cast<size_t>(cell["column"].get<int>() - 1);
    EXPECT_EQ(shown[boat + " " + screen]["rows"][r][c]["text"], cell["a"]) << line;
    EXPECT_EQ(shown[other + " " + screen]["rows"][r][c]["text"], cell["b"]) << line;
    EXPECT_EQ(shown[boat + " " + screen]["columns"][c]["heading"], cell["heading"]) << line;
  }
  for (const json& byte : document["bytes"]) {
    char expected[40];
    // The document holds plain numbers where the text has hexadecimal: address 464 changing from
    // 10 to 255 must read "byte 0x01D0: 0A -> FF".
    std::snprintf(expected, sizeof expected, "byte 0x%04X: %02X -> %02X",
                  byte["address"].get<int>(), byte["a"].get<int>(), byte["b"].get<int>());
    EXPECT_EQ(lines[i++], expected);
  }

  const CliRun same = Run({"--diff", boat, boat, "--json"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(Parsed(same.out), json({{"a", boat},
                                    {"b", boat},
                                    {"equal", true},
                                    {"cells", json::array()},
                                    {"bytes", json::array()}}));
  // A file that cannot be read leaves standard output empty, so a script cannot take the failure
  // for a comparison.
  const CliRun missing = Run({"--diff", boat, dir / "none.qlx", "--json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
}

TEST_F(CliJsonTest, ReportHoldsTheCsvsFieldsForEachRadio) {
  // The two records fall on either side of the change to daylight saving time: May has the offset
  // -04:00, January -05:00.
  setenv("TZ", "America/New_York", 1);
  tzset();
  const std::vector<RadioRecord> records = {
      {"/dev/ttyUSB0", "clone-out", "written", "2111234560", "OFF", 1714573805, 1714573808,
       "verified", "fleet.qlx", "/state/a.QLX", ""},
      {"/dev/\x1b[2J\"x\",y\xff", "clone-in", "failed", "", "", 1704186000, 1704186002, "", "", "",
       "the radio did not answer; \"check\" the cable"},
  };
  // The names stand in the order of the CSV's fields, since the index f below picks both the
  // member and the field.
  const std::vector<std::string> members = {"port",    "direction", "result", "dsc_id",
                                            "atis_id", "start",     "end",    "verify",
                                            "file",    "backup",    "message"};
  const json document = Parsed(JsonText(ReportJson(records)));
  const std::vector<CsvRow> rows = ParseCsv(ReportText(records)).rows;
  // The CSV has a heading row before the two radios, hence rows[r + 1] below.
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(document["radios"].size(), 2u);
  for (size_t r = 0; r < 2; ++r) {
    const json& radio = document["radios"][r];
    std::vector<std::string> keys;
    for (const auto& [key, value] : radio.items()) keys.push_back(key);
    // nlohmann::json iterates over an object's members in key order, so the expected names are
    // sorted in a copy while members keeps the CSV's order.
    std::vector<std::string> sorted = members;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);  // every member, and no other
    for (size_t f = 0; f < members.size(); ++f) {
      const std::string value = radio[members[f]];
      const std::string& field = rows[r + 1].fields[f];
      if (members[f] == "start" || members[f] == "end") {
        // The CSV's local time, with the offset from UTC.
        EXPECT_EQ(value.substr(0, 10) + " " + value.substr(11, 8), field);
        // Date, T and time fill the first 19 characters, so the offset starts at index 19.
        EXPECT_EQ(value.substr(19), r == 0 ? "-04:00" : "-05:00");
      } else if (r == 1 && members[f] == "port") {
        // The byte FF is not valid UTF-8 and comes back as U+FFFD, while ESC and the quotes
        // survive unchanged. This port is checked against a literal instead of the CSV field.
        EXPECT_EQ(value, "/dev/\x1b[2J\"x\",y\xef\xbf\xbd");
      } else {
        EXPECT_EQ(value, field) << members[f];
      }
    }
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(CliJsonTest, PortsGiveWhatTheTextTellsOfEachPort) {
  // COM1 a device with no driver behind it, COM2 a network server that does not answer,
  // COM3 a setting that names nothing.
  dir.Write("machine/dev/ttyUSB0", "");
  dir.Write("machine/proc", "");  // no processes to look at: who holds COM1 is not known
  const std::map<std::string, std::string> env = {{"SW7240_COM2", "rfc2217://radio.example:4001"},
                                                  {"SW7240_COM3", "bogus://x"}};
  // The result must not depend on the machine running the test: device paths are looked up under
  // the temporary folder, plain files pass as devices, and the network check gets a fixed refusal
  // without any connection.
  SerialSurroundings where;
  where.root = dir / "machine";
  where.getenv = [&env](const char* name) -> const char* {
    // The pointer returned points into env, which must therefore outlive the diagnosis. COM1 has
    // no entry, so its lookup gives null, as for a variable that is not set.
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  where.groupName = [](gid_t gid) { return std::to_string(gid); };
  where.filesAreDevices = true;
  where.answers = [](const PortName&) { return std::string("connection refused"); };
  // Text and document come from one report, so a difference between them cannot be due to a second
  // look at the ports.
  const PortsReport report = DiagnoseSerialPorts(where);
  const json document = Parsed(JsonText(PortsJson(report)));
  const std::string& text = report.text;
  EXPECT_EQ(document["any_usable"], report.anyUsable);
  ASSERT_EQ(document["ports"].size(), 3u);
  for (const json& port : document["ports"]) {
    const std::string name = port["port"];
    const size_t at = text.find(name + ": " + port["setting"].get<std::string>() + " (" +
                                port["why"].get<std::string>() + ")\n");
    ASSERT_NE(at, std::string::npos) << name << "\n" << text;
    // Cuts out this port's part of the text so that a match in another port's part cannot count.
    // "usable: " has 8 characters; taking 12 from its start leaves room for yes or no.
    const std::string told = text.substr(at, text.find("usable: ", at) + 12 - at);
    EXPECT_NE(told.find(port["usable"] ? "usable: yes" : "usable: no"), std::string::npos) << told;
    if (!port["problem"].is_null()) {
      EXPECT_NE(told.find("  " + port["problem"].get<std::string>() + "\n"), std::string::npos);
    }
    if (!port["network"].is_null()) {
      EXPECT_NE(told.find("host " + port["network"]["host"].get<std::string>() + ", port " +
                          std::to_string(port["network"]["port"].get<int>())),
                std::string::npos)
          << told;
      EXPECT_NE(told.find("answers: no: " + port["network"]["reason"].get<std::string>()),
                std::string::npos)
          << told;
    }
    // The test of device must come first: looking up a key in a null const value is an error in
    // nlohmann::json, and a network port has a null device.
    if (!port["device"].is_null() && !port["device"]["holders_unknown"].is_null()) {
      EXPECT_NE(told.find("in use: not known (" +
                          port["device"]["holders_unknown"].get<std::string>() + ")"),
                std::string::npos)
          << told;
    }
    if (!port["device"].is_null() && !port["device"]["what"].is_null()) {
      EXPECT_NE(told.find("present: yes, " + port["device"]["what"].get<std::string>()),
                std::string::npos)
          << told;
    }
  }
  const json& com1 = document["ports"][0];
  EXPECT_EQ(com1["device"]["path"], "/dev/ttyUSB0");
  EXPECT_TRUE(com1["device"]["present"].get<bool>());
  EXPECT_TRUE(com1["device"]["may_open"].get<bool>());
  EXPECT_EQ(com1["device"]["holders"], json::array());
  // An empty holders list alone would read as a port nobody uses; holders_unknown says that it
  // could not be found out. The port still counts as usable.
  EXPECT_FALSE(com1["device"]["holders_unknown"].is_null()) << com1;
  EXPECT_TRUE(com1["usable"].get<bool>()) << com1;
  const json& com2 = document["ports"][1];
  EXPECT_EQ(com2["network"], json({{"kind", "rfc2217"},
                                   {"host", "radio.example"},
                                   {"port", 4001},
                                   {"answers", false},
                                   {"reason", "connection refused"}}));
  EXPECT_TRUE(com2["device"].is_null());
  EXPECT_FALSE(document["ports"][2]["problem"].is_null());
  EXPECT_EQ(document["others"], json::array());
}

TEST_F(CliJsonTest, AnyNameOrTextStaysValidJson) {
  // Names as a shell may pass them: controls, quotes, markup, code page 437 and broken UTF-8.
  const std::vector<std::string> names = {"a\"b'c.qlx", "\x1b[2J\x01\x7f<&>.qlx", "caf\xc3\xa9.qlx",
                                          "bad\xff\xfe.qlx"};
  for (const std::string& name : names) {
    // The name is escaped for the trace so that a failure message does not send its control
    // characters to the terminal.
    SCOPED_TRACE(ControlsEscaped(name));
    const std::string path = dir.Write(name, CloneText(BlankImage()));
    for (const char* action : {"--check", "--show"}) {
      const CliRun run = Run({action, path, "--json"});
      EXPECT_EQ(run.status, 0) << run.err;
      const json document = Parsed(run.out);
      // Parsing undoes the escapes, so a name in valid UTF-8 must come back byte for byte,
      // controls and quotes included. Broken bytes are replaced, and such a name can no longer be
      // used to open the file.
      const std::string file = document["file"];
      if (name.starts_with("bad")) {
        EXPECT_EQ(file, dir / "bad\xef\xbf\xbd\xef\xbf\xbd.qlx");  // U+FFFD for each byte
      } else {
        EXPECT_EQ(file, path);
      }
    }
  }
  // A table's code page 437 texts become UTF-8, control codes escaped by the writer.
  TableModel table;
  table.screenCode = 61;
  // In code page 437 the byte 90 is a capital E with acute accent, C3 89 in UTF-8, and the 82 in
  // the cell below is the small one, C3 A9.
  table.title = "CAF\x90 \"1\"";
  table.columns = {TableColumn{1, 4, "CH\x01No.", -1}};
  table.cells = {{TableCell{"\x82<&>\x7f", "", true}}};
  const std::string text = JsonText(TableJson(table));
  const json parsed = Parsed(text);
  EXPECT_EQ(parsed["title"], "CAF\xc3\x89 \"1\"");
  EXPECT_EQ(parsed["columns"][0]["heading"], "CH\x01No.");
  EXPECT_EQ(parsed["rows"][0][0]["text"], "\xc3\xa9<&>\x7f");
  EXPECT_NE(text.find("CH\\u0001No."), std::string::npos) << text;
}

TEST_F(CliJsonTest, JsonGoesOnlyWithTheOptionsThatPrintResults) {
  // These options are refused with status 2 for wrong usage, and the message must name the option
  // that --json was combined with.
  for (const char* action : {"--export", "--import", "--clone-in", "--clone-out", "--card"}) {
    const CliRun run = Run({action, boat, "--json"});
    EXPECT_EQ(run.status, 2) << action;
    EXPECT_NE(run.err.find(std::string("--json does not go with ") + action), std::string::npos)
        << run.err;
  }
  // A missing file gives --show no document at all: status 1 and the plain message on standard
  // error. This differs from --check, which describes the failure in its document.
  const CliRun missing = Run({"--show", dir / "none.qlx", "--json"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "sw7240: " + dir / "none.qlx" + ": File not found\n");
}

}  // namespace
}  // namespace sw7240::test
