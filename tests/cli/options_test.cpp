// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <gtest/gtest.h>

#include "sheets/screen_names.h"

namespace sw7240 {
namespace {

using Words = std::vector<std::string>;

// Feeds lists of command-line words to the option parser and checks either the request it fills in
// or the message it refuses them with. Each table row is one command line; the loop below the
// table parses it and names its words when an expectation fails. The test for words with two
// dashes stands apart from the parser. The last test ties screen names to screen codes, because
// --screen is given a name while the parsed options hold a number.
TEST(CliOptionsTest, OptionWordsAreThoseStartingWithTwoDashes) {
  EXPECT_FALSE(IsOptionCommandLine({}));
  // A plain word, a word with a slash and a word with a single dash do not count.
  EXPECT_FALSE(IsOptionCommandLine({"BOAT", "/EUR", "-x"}));
  // One word with two dashes is enough, and it need not come first.
  EXPECT_TRUE(IsOptionCommandLine({"BOAT", "--show"}));
}

TEST(CliOptionsTest, ValidRequests) {
  // Rows are filled by position and fields left out at the end take the defaults below. A row that
  // needs a late field must spell out all those before it, as the semicolon row does from screen
  // to xlsx. Add new fields at the end, or the values of existing rows move to the wrong field.
  struct Case {
    Words words;
    CliAction action;
    // The words that are not options, in the order given. They may stand before the action: "a.qlx
    // --check" and "--check a.qlx" give the same request.
    Words files;
    // 0 stands for a command line without --screen. Names match in any letter case, so
    // "INT-Private" gives 65.
    int screen = 0;
    std::string csv = {};
    std::string into = {};
    // --port may be repeated, and the order is kept whichever way the value is written: "--port
    // /dev/a --port=/dev/b" gives /dev/a, then /dev/b.
    Words ports = {};
    bool verify = false;
    std::string xlsx = {};
    // The character itself, not the word typed: "Semicolon" becomes ';' and "tab" becomes a tab.
    // Comma holds when the option is absent.
    char separator = ',';
    std::string report = {};
  } cases[] = {
      {{"--help"}, CliAction::kHelp, {}},
      {{"--version"}, CliAction::kVersion, {}},
      {{"--check", "a.qlx"}, CliAction::kCheck, {"a.qlx"}},
      {{"a.qlx", "--check"}, CliAction::kCheck, {"a.qlx"}},
      {{"--show", "a.qlx", "--screen", "INT-Private"}, CliAction::kShow, {"a.qlx"}, 65},
      {{"--show", "--screen=wx", "a.qlx"}, CliAction::kShow, {"a.qlx"}, 62},
      {{"--export", "a.qlx", "--csv", "out.csv", "--screen", "common"},
       CliAction::kExport,
       {"a.qlx"},
       69,
       "out.csv"},
      {{"--export", "a.qlx", "--csv", "o.csv", "--separator", "Semicolon"},
       CliAction::kExport,
       {"a.qlx"},
       0,
       "o.csv",
       "",
       {},
       false,
       "",
       ';'},
      {{"--export", "a.qlx", "--separator=tab"},
       CliAction::kExport,
       {"a.qlx"},
       0,
       "",
       "",
       {},
       false,
       "",
       '\t'},
      {{"--export", "a.qlx", "--xlsx", "o.xlsx", "--screen", "wx"},
       CliAction::kExport,
       {"a.qlx"},
       62,
       "",
       "",
       {},
       false,
       "o.xlsx"},
      {{"--import", "in.csv", "--into", "a.qlx"}, CliAction::kImport, {"in.csv"}, 0, "", "a.qlx"},
      {{"--diff", "a.qlx", "b.qlx"}, CliAction::kDiff, {"a.qlx", "b.qlx"}},
      {{"--clone-in", "a.qlx", "--port", "/dev/pts/3"},
       CliAction::kCloneIn,
       {"a.qlx"},
       0,
       "",
       "",
       {"/dev/pts/3"}},
      {{"--clone-out", "a.qlx", "--port", "/dev/a", "--port=/dev/b", "--verify"},
       CliAction::kCloneOut,
       {"a.qlx"},
       0,
       "",
       "",
       {"/dev/a", "/dev/b"},
       true},
      {{"--clone-in", "fleet", "--port", "/dev/a", "--port", "/dev/b", "--report", "r.csv"},
       CliAction::kCloneIn,
       {"fleet"},
       0,
       "",
       "",
       {"/dev/a", "/dev/b"},
       false,
       "",
       ',',
       "r.csv"},
  };
  for (const Case& c : cases) {
    const CliParse parse = ParseCliOptions(c.words);
    // The first two words are enough to find the row in a failure message; the size test keeps a
    // one-word row such as --help from reading past its end.
    const std::string shown = c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : "");
    // ASSERT leaves the whole test here, so the rows after a refused request are not tried.
    ASSERT_EQ(parse.usageError, "") << shown;
    EXPECT_EQ(parse.options.action, c.action) << shown;
    EXPECT_EQ(parse.options.files, c.files) << shown;
    EXPECT_EQ(parse.options.screenCode, c.screen) << shown;
    EXPECT_EQ(parse.options.csvPath, c.csv) << shown;
    EXPECT_EQ(parse.options.intoPath, c.into) << shown;
    EXPECT_EQ(parse.options.ports, c.ports) << shown;
    EXPECT_EQ(parse.options.verify, c.verify) << shown;
    EXPECT_EQ(parse.options.xlsxPath, c.xlsx) << shown;
    EXPECT_EQ(parse.options.separator, c.separator) << shown;
    EXPECT_EQ(parse.options.reportPath, c.report) << shown;
  }
  // These switches have no column in the table. Setting --same-identity must leave keepIdentity
  // off.
  const CliOptions fleet =
      ParseCliOptions({"--clone-out", "a.qlx", "--backup", "--same-identity"}).options;
  EXPECT_TRUE(fleet.backup && fleet.sameIdentity && !fleet.keepIdentity);
  // This needs a command line of its own, as the two identity switches are refused together.
  EXPECT_TRUE(ParseCliOptions({"--clone-out", "a.qlx", "--keep-identity"}).options.keepIdentity);
}

TEST(CliOptionsTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    // Some lists could be refused on two grounds, and the row fixes which one is told:
    // "--frobnicate" alone also lacks an action, but the unknown option is named. A word with two
    // dashes is not taken as a value, so "--screen --csv o" leaves --screen without one.
    Words words;
    // A part of the message, not all of it, so the wording around it may change without touching
    // the row.
    std::string error;
  } cases[] = {
      {{"a.qlx", "--screen", "int"}, "no action given"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--show", "a.qlx", "--diff", "b.qlx"}, "--show and --diff cannot be used together"},
      {{"--show"}, "--show needs FILE.QLX"},
      {{"--diff", "a.qlx"}, "--diff needs A.QLX B.QLX"},
      {{"--check", "a.qlx", "b.qlx"}, "unexpected argument \"b.qlx\"; --check takes FILE.QLX"},
      {{"--version", "x"}, "unexpected argument \"x\""},
      {{"--show", "a.qlx", "--screen"}, "--screen needs a value"},
      {{"--show", "a.qlx", "--screen", "--csv", "o"}, "--screen needs a value"},
      {{"--export", "a.qlx", "--csv="}, "--csv needs a value"},
      {{"--show", "a.qlx", "--screen", "int", "--screen", "wx"}, "--screen is given twice"},
      {{"--show", "a.qlx", "--screen", "private"},
       "unknown screen \"private\"; the screens are "
       "memory, wx, int, usa, int-private"},
      {{"--check", "a.qlx", "--screen", "int"}, "--screen does not go with --check"},
      {{"--show", "a.qlx", "--csv", "o.csv"}, "--csv does not go with --show"},
      {{"--export", "a.qlx", "--verify"}, "--verify does not go with --export"},
      {{"--clone-out", "a.qlx", "--verify=yes"}, "--verify takes no value"},
      {{"--check=a.qlx"}, "--check takes no value"},
      {{"--import", "a.csv"}, "--import needs --into FILE.QLX"},
      {{"--export", "a.qlx", "--separator", "pipe"},
       "unknown separator \"pipe\"; use comma, semicolon or tab"},
      {{"--export", "a.qlx", "--xlsx", "o.xlsx", "--csv", "o.csv"},
       "--csv and --xlsx cannot be used together"},
      {{"--export", "a.qlx", "--xlsx", "o.xlsx", "--separator", "tab"},
       "--separator goes with a CSV export, not with --xlsx"},
      {{"--import", "a.csv", "--into", "a.qlx", "--xlsx", "o.xlsx"},
       "--xlsx does not go with --import"},
      {{"--clone-out", "a.qlx", "--same-identity", "--keep-identity"},
       "--same-identity and --keep-identity cannot be used together"},
      {{"--clone-in", "dir", "--backup"}, "--backup does not go with --clone-in"},
      {{"--check", "a.qlx", "--report", "r.csv"}, "--report does not go with --check"},
      {{"--clone-in", "dir", "--report"}, "--report needs a value: --report FILE.CSV"},
      {{"--clone-out", "a.qlx", "--port", "/dev/a", "--port=/dev/a"},
       "--port /dev/a is given twice"},
  };
  for (const Case& c : cases) {
    const CliParse parse = ParseCliOptions(c.words);
    // A request wrongly accepted fails here too, because none of the texts can be found in an
    // empty message.
    EXPECT_NE(parse.usageError.find(c.error), std::string::npos)
        << c.words.front() << ": \"" << parse.usageError << "\"";
  }
}

TEST(CliOptionsTest, ScreenNamesRoundTrip) {
  // Going from code to name and back also shows that no two of the nine codes share a name: the
  // lookup could give back just one of them.
  for (int code = 61; code <= 69; ++code) {
    EXPECT_EQ(ScreenCodeByName(ScreenNameByCode(code)), code);
  }
  EXPECT_EQ(ScreenCodeByName("USA-FREE"), 68);
  EXPECT_EQ(ScreenCodeByName(""), 0);
  // 70 is the first code past the range walked above.
  EXPECT_EQ(ScreenNameByCode(70), "");
  // The help must hold the list of names word for word, so that the two cannot drift apart.
  EXPECT_NE(HelpText().find(ScreenNameList()), std::string::npos);
}

}  // namespace
}  // namespace sw7240
