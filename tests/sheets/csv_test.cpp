// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/csv.h"

#include <gtest/gtest.h>

namespace sw7240 {
namespace {

using Fields = std::vector<std::string>;

// A field gets quotes when it holds the separator, a quote or a line break, when a space starts or
// ends it, or when it starts with the bytes of a byte order mark. Inner spaces do not count, so 1
// 6 stays bare. A record without fields still writes its line end.
TEST(CsvRecordTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    Fields fields;
    std::string record;
  } cases[] = {
      {{"CH No.", "LOCK-OUT", ""}, "CH No.,LOCK-OUT,\r\n"},
      {{"a,b"}, "\"a,b\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"two\nlines", "x"}, "\"two\nlines\",x\r\n"},
      {{" 16", "16 ", "1 6"}, "\" 16\",\"16 \",1 6\r\n"},
      // Not taken for byte order marks when read back.
      {{"\xEF\xBB\xBFx", "\xFE\xFF", "\xFF\xFEy"},
       "\"\xEF\xBB\xBFx\",\"\xFE\xFF\",\"\xFF\xFEy\"\r\n"},
      {{}, "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvRecord(c.fields), c.record) << c.record;
}

TEST(CsvParseTest, ReadsRecordsAndTheirLines) {
  struct Case {
    std::string text;
    std::vector<CsvRow> rows;
  } cases[] = {
      {"", {}},
      {"a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
      {"\xEF\xBB\xBFSCREEN,x\r\n", {{1, {"SCREEN", "x"}}}},
      {"a,,\r\n\r\nb\r\n", {{1, {"a", "", ""}}, {2, {""}}, {3, {"b"}}}},
      {"\"a,b\",\"say \"\"hi\"\"\",\"\"\r\n", {{1, {"a,b", "say \"hi\"", ""}}}},
      {"\"two\r\nlines\",x\r\nnext\r\n", {{1, {"two\nlines", "x"}}, {3, {"next"}}}},
      {" spaced , kept ", {{1, {" spaced ", " kept "}}}},
      {"a,", {{1, {"a", ""}}}},
  };
  for (const Case& c : cases) {
    const CsvText parsed = ParseCsv(c.text);
    EXPECT_EQ(parsed.errorLine, 0) << c.text << ": " << parsed.error;
    // The loop below indexes parsed.rows by the expected count, so a wrong size has to end the
    // test here.
    ASSERT_EQ(parsed.rows.size(), c.rows.size()) << c.text;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(parsed.rows[i].line, c.rows[i].line) << c.text;
      EXPECT_EQ(parsed.rows[i].fields, c.rows[i].fields) << c.text;
    }
  }
}

// For an unclosed quote the line is the one where the field opens, 3 in the last case, not where
// the text runs out.
TEST(CsvParseTest, RefusesBadTextNamingTheLine) {
  struct Case {
    std::string text;
    int line;
    std::string error;
  } cases[] = {
      {"\xFF\xFE"
       "a",
       1, "UTF-16"},
      {"\xFE\xFF", 1, "UTF-16"},
      {"ok\r\nab\"c\r\n", 2, "a quote inside the unquoted field 1"},
      {"ok\r\nx,\"ab\"c\r\n", 2, "text after the closing quote of field 2"},
      {"ok\r\nok\r\n\"never\r\nclosed\r\n", 3, "the quoted field 1 is not closed"},
  };
  for (const Case& c : cases) {
    const CsvText parsed = ParseCsv(c.text);
    EXPECT_EQ(parsed.errorLine, c.line) << c.text;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    EXPECT_TRUE(parsed.rows.empty());
  }
}

// Case, blanks, quotes or a byte order mark do not hide the SCREEN heading. Without it the counts
// decide: one semicolon against one comma gives the comma. SCREENS is another word, so its record
// is counted as well.
TEST(CsvSeparatorTest, RecognisedFromTheHeadingRecord) {
  struct Case {
    std::string text;
    char separator;
  } cases[] = {
      {"SCREEN,CH No.,CHANNEL\r\n", ','},
      {"SCREEN;CH No.;CHANNEL\r\nmemory;0;INT  16\r\n", ';'},
      {"SCREEN\tCH No.\r\n", '\t'},
      {"\xEF\xBB\xBF\"SCREEN\";\"CH No.\"\n", ';'},
      {"screen;a,b", ';'},  // the heading decides, whatever the fields hold
      {"  SCREEN\t", '\t'},
      // No SCREEN heading: the candidate seen most outside quotes, a comma when in doubt.
      {"memory;0;\"a,b,c\"\r\n", ';'},
      {"x\ty\tz,w", '\t'},
      {"a;b,c", ','},
      {"", ','},
      {"SCREENS;x", ';'},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvSeparatorOf(c.text), c.separator) << c.text;
}

TEST(CsvParseTest, ReadsBackWhatItWritesWithEachSeparator) {
  const std::vector<Fields> records = {{"SCREEN", "CH No.", "RX FREQ. [MHz]"},
                                       {"free", "P4", " 21.8000"},
                                       {"a;b", "c\td", "e,f", ""}};
  for (char separator : {',', ';', '\t'}) {
    std::string text;
    for (const Fields& r : records) text += CsvRecord(r, separator);
    // The third record holds all three candidates inside its fields; the heading record in front
    // settles the choice.
    EXPECT_EQ(CsvSeparatorOf(text), separator);
    const CsvText parsed = ParseCsv(text, separator);
    ASSERT_EQ(parsed.rows.size(), records.size()) << parsed.error;
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(parsed.rows[i].fields, records[i]);
  }
  // Quoting follows the separator in use: with a semicolon, c,d stays bare.
  EXPECT_EQ(CsvRecord({"a;b", "c,d", "e\tf"}, ';'), "\"a;b\";c,d;e\tf\r\n");
  EXPECT_EQ(CsvRecord({"a;b", "c,d", "e\tf"}, '\t'), "a;b\tc,d\t\"e\tf\"\r\n");
}

TEST(CsvParseTest, ReadsBackWhatItWrites) {
  const std::vector<Fields> records = {
      {"SCREEN", "CH No.", "RX FREQ. [MHz]"}, {"free", "P4", " 21.8000"}, {"\"", ",", "\r\n", ""}};
  std::string text;
  for (const Fields& r : records) text += CsvRecord(r);
  const CsvText parsed = ParseCsv(text);
  ASSERT_EQ(parsed.rows.size(), records.size());
  EXPECT_EQ(parsed.rows[0].fields, records[0]);
  EXPECT_EQ(parsed.rows[1].fields, records[1]);
  // The CRLF written in the third field is read back as LF, so this record cannot be compared with
  // records[2].
  EXPECT_EQ(parsed.rows[2].fields, (Fields{"\"", ",", "\n", ""}));
}

}  // namespace
}  // namespace sw7240
