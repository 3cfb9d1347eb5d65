// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "sheets/screen_names.h"

namespace sw7240 {

namespace {

// A row here drives the recognition of the word, the number of files it needs, the messages and
// the help. A new action also needs a line in kUsageLines and its handling in RunCliOptions.
struct KnownAction {
  std::string_view name;
  CliAction action;
  int operands;
  std::string_view operandText;  // what the operands are, for the usage line and messages
  std::string_view explanation;
};

// The order is visible to the user: HelpText lists the rows as they stand, and ActionList puts "
// or " before the last one.
constexpr KnownAction kActions[] = {
    {"--check", CliAction::kCheck, 1, "FILE.QLX",
     "read the clone data file with every format check; exit 0 when it loads completely"},
    {"--show", CliAction::kShow, 1, "FILE.QLX",
     "print the tables as the screens show them, with plain frames"},
    {"--export", CliAction::kExport, 1, "FILE.QLX",
     "write every cell of the tables as CSV, the screens' own column headings first, or as a "
     "workbook (--xlsx)"},
    {"--import", CliAction::kImport, 1, "FILE.CSV|FILE.XLSX",
     "change the clone data file named by --into to the values of the CSV or workbook (told "
     "apart by their content)"},
    {"--diff", CliAction::kDiff, 2, "A.QLX B.QLX",
     "list the cells that differ; exit 0 when the images are equal, 1 when they differ"},
    {"--clone-in", CliAction::kCloneIn, 1, "FILE.QLX",
     "read the radio's memory into a new clone data file; with several --port, read every "
     "radio into the folder DIR, one file each named by its DSC ID"},
    {"--clone-out", CliAction::kCloneOut, 1, "FILE.QLX",
     "write the clone data file into the radio"},
    {"--history", CliAction::kHistory, 0, "",
     "list the recovery copies and the radio history, newest first: time, kind, port or file, "
     "DSC ID and the copy's file"},
    {"--ports", CliAction::kPorts, 0, "",
     "for COM1-COM3 the device used and why, whether it is there, what it is, whether you may "
     "open it and which program holds it; then the other serial devices; exit 0 when one of "
     "COM1-COM3 is usable"},
    {"--card", CliAction::kCard, 1, "FILE.QLX",
     "make a card of the radio to print on one page (A4 or Letter): the identities, every "
     "memory channel, the WX channels in use and the common settings, as HTML (--html)"},
    {"--help", CliAction::kHelp, 0, "", "print this help"},
    {"--version", CliAction::kVersion, 0, "", "print the version"},
};

// Gives an action one bit, so that a set of actions fits into an unsigned. The enum's values must
// stay below the number of bits in unsigned, as a larger shift is undefined.
constexpr unsigned Bit(CliAction action) { return 1u << static_cast<unsigned>(action); }

// takesValue decides whether the parser looks for a value after the name, and valueText is what
// the help and the message about a missing value show for it.
struct KnownModifier {
  std::string_view name;
  bool takesValue;
  std::string_view valueText;
  unsigned actions;  // Bit() of each action it goes with
  std::string_view explanation;
};

// A new row is recognised, checked against its actions and listed in the help at once, but it has
// no effect until ParseCliOptions gets a branch for its name: the chain of names there ends
// without a final else.
constexpr KnownModifier kModifiers[] = {
    {"--screen", true, "NAME", Bit(CliAction::kShow) | Bit(CliAction::kExport),
     "one screen only (names below); every screen when left out"},
    {"--csv", true, "OUT.CSV", Bit(CliAction::kExport),
     "write the CSV to this file (replaced whole) instead of standard output"},
    {"--separator", true, "comma|semicolon|tab", Bit(CliAction::kExport),
     "the CSV's separator, a comma when left out (--import recognises it by itself)"},
    {"--xlsx", true, "OUT.XLSX", Bit(CliAction::kExport),
     "write a workbook with one sheet per screen instead of CSV: the easy way to edit in a "
     "spreadsheet"},
    {"--into", true, "FILE.QLX", Bit(CliAction::kImport),
     "the clone data file that --import changes; nothing is written when a value fails"},
    {"--port", true, "PORT", Bit(CliAction::kCloneIn) | Bit(CliAction::kCloneOut),
     "the cloning cable's serial device, or a network serial server as rfc2217://HOST:PORT or "
     "tcp://HOST:PORT (default COM1); give it again for each radio of a fleet"},
    {"--verify", false, "", Bit(CliAction::kCloneOut),
     "read the radio back after a Clone Out and list the cells that differ; the only proof "
     "that a radio stored what it was sent"},
    {"--backup", false, "", Bit(CliAction::kCloneOut),
     "read each radio into the radio history before writing it (always done for a fleet)"},
    {"--same-identity", false, "", Bit(CliAction::kCloneOut),
     "write the file's DSC ID and ATIS ID into every radio of a fleet (otherwise each radio "
     "keeps its own)"},
    {"--keep-identity", false, "", Bit(CliAction::kCloneOut),
     "for one radio: read it first and keep its own DSC ID and ATIS ID (a fleet always does)"},
    {"--report", true, "FILE.CSV|FILE.JSON", Bit(CliAction::kCloneIn) | Bit(CliAction::kCloneOut),
     "write one CSV row per radio: port, direction, result, identities, times, verify, file; "
     "as JSON when the name ends in .json"},
    {"--json", false, "",
     Bit(CliAction::kCheck) | Bit(CliAction::kShow) | Bit(CliAction::kDiff) |
         Bit(CliAction::kHistory) | Bit(CliAction::kPorts),
     "print one JSON document instead of text (the shapes are in the manual page); the exit "
     "status is the same"},
    {"--trace", true, "FILE", Bit(CliAction::kCloneIn) | Bit(CliAction::kCloneOut),
     "write every byte of the lines to FILE, in hex with its direction and time (for a support "
     "question)"},
    {"--html", true, "OUT.HTML", Bit(CliAction::kCard),
     "write the card to this file (replaced whole) instead of standard output"},
};

struct UsageLine {
  std::optional<CliAction> action;  // none: the full-screen program
  std::string_view words;
};

// An action may have several lines, as --export has for CSV and for a workbook. UsageText does not
// wrap, so a long entry carries its own line breaks and indentation.
constexpr UsageLine kUsageLines[] = {
    {std::nullopt, "[FILE[.QLX] | /EUR | /USA | /UK]"},
    {CliAction::kCheck, "--check FILE.QLX [--json]"},
    {CliAction::kShow, "--show FILE.QLX [--screen NAME] [--json]"},
    {CliAction::kExport,
     "--export FILE.QLX [--screen NAME] [--csv OUT.CSV] [--separator comma|semicolon|tab]"},
    {CliAction::kExport, "--export FILE.QLX [--screen NAME] --xlsx OUT.XLSX"},
    {CliAction::kImport, "--import FILE.CSV|FILE.XLSX --into FILE.QLX"},
    {CliAction::kDiff, "--diff A.QLX B.QLX [--json]"},
    {CliAction::kCloneIn,
     "--clone-in FILE.QLX [--port PORT] [--report FILE.CSV|FILE.JSON] [--trace FILE]"},
    {CliAction::kCloneIn,
     "--clone-in DIR --port PORT... [--report FILE.CSV|FILE.JSON] [--trace FILE]"},
    {CliAction::kCloneOut,
     "--clone-out FILE.QLX [--port PORT]... [--verify] [--backup]\n"
     "                [--same-identity | --keep-identity] [--report FILE.CSV|FILE.JSON]\n"
     "                [--trace FILE]"},
    {CliAction::kHistory, "--history [--json]"},
    {CliAction::kPorts, "--ports [--json]"},
    {CliAction::kCard, "--card FILE.QLX [--html OUT.HTML]"},
    {CliAction::kHelp, "--help | --version"},
};

// Appends "  left  explanation" with the explanation wrapped to 79 columns.
void AppendEntry(std::string& text, const std::string& left, std::string_view explanation) {
  constexpr size_t kIndent = 24;
  constexpr size_t kWidth = 79;
  text += "  " + left;
  size_t column = 2 + left.size();
  // The explanation starts at column 24. After the two leading blanks, a left part of up to 21
  // characters leaves at least one blank before it; from 22 on the explanation moves to the next
  // line. "--check FILE.QLX" has 16, so column is 18 and 6 blanks follow.
  if (column + 1 > kIndent) {
    text += "\n";
    column = 0;
  }
  bool first = true;
  size_t pos = 0;
  while (pos < explanation.size()) {
    size_t end = explanation.find(' ', pos);
    if (end == std::string_view::npos) end = explanation.size();
    const std::string_view word = explanation.substr(pos, end - pos);
    // The 1 is the blank before the word. At column 70 a word of 8 ends at 79 and stays, while one
    // of 9 goes to the next line. The first word of a line is not tested, so a word longer than
    // the line is still printed in one piece.
    if (!first && column + 1 + word.size() > kWidth) {
      text += "\n";
      column = 0;
      first = true;
    }
    if (first) {
      text += std::string(kIndent - column, ' ');
      column = kIndent;
    } else {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    first = false;
    pos = end + 1;
  }
  text += "\n";
}

// Gives null for an action without a row. ParseCliOptions dereferences the result without a test,
// which holds because its action was taken from a row of kActions.
const KnownAction* FindAction(CliAction action) {
  for (const KnownAction& known : kActions) {
    if (known.action == action) return &known;
  }
  return nullptr;
}

// "--check, --show, ... or --version": every action, in the order the help gives them.
std::string ActionList() {
  std::string list;
  for (const KnownAction& known : kActions) {
    // The last row is known by its address, not by its name, so rows can be added or moved without
    // a change here.
    if (!list.empty()) list += &known == &kActions[std::size(kActions) - 1] ? " or " : ", ";
    list += known.name;
  }
  return list;
}

// A word of the user's in a message: in quotes, or escaped when it holds control characters.
std::string Quoted(std::string_view s) {
  // A difference between the two means that ShownName had to alter the word; its result then
  // stands as it is, without a second pair of quotes.
  const std::string shown = ShownName(s);
  return shown == s ? "\"" + shown + "\"" : shown;
}

}  // namespace

// One word that begins with "--" is enough, wherever it stands. File names and presets such as
// /EUR do not make an option command line.
bool IsOptionCommandLine(const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(),
                     [](const std::string& w) { return w.starts_with("--"); });
}

// Works in two phases. The loop takes the words in order and settles what can be judged at once;
// whatever depends on the action waits until after it, so a modifier may come before its action,
// as in "--json --check A.QLX". The first error ends the parse.
CliParse ParseCliOptions(const std::vector<std::string>& words) {
  CliParse parse;
  CliOptions& options = parse.options;
  std::optional<CliAction> action;
  std::string actionName;
  std::vector<std::string> given;  // modifiers seen, for checking them against the action
  // Returns a copy of what has been parsed so far together with the message. An action found
  // before the error stays in it, so the caller can show the usage of that action alone.
  auto fail = [&parse](std::string message) {
    parse.usageError = std::move(message);
    return parse;
  };

  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A word with a single dash is taken as a file here, as options begin with two.
    if (!word.starts_with("--")) {
      options.files.push_back(word);
      continue;
    }
    const size_t equals = word.find('=');
    // Without "=" the position is npos and substr takes the whole word. The split is at the first
    // "=", so "--csv=a=b.csv" has the name --csv and the value "a=b.csv".
    const std::string name = word.substr(0, equals);
    const KnownAction* knownAction = nullptr;
    for (const KnownAction& known : kActions) {
      if (known.name == name) knownAction = &known;
    }
    if (knownAction != nullptr) {
      if (equals != std::string::npos) return fail(name + " takes no value after \"=\"");
      if (action) return fail(actionName + " and " + name + " cannot be used together");
      action = knownAction->action;
      actionName = name;
      // Set right away and not after the loop, so that an error in a later word still carries the
      // action.
      parse.options.action = *action;
      parse.hasAction = true;
      continue;
    }
    const KnownModifier* modifier = nullptr;
    for (const KnownModifier& known : kModifiers) {
      if (known.name == name) modifier = &known;
    }
    if (modifier == nullptr) return fail("unknown option " + ShownName(name));
    std::string value;
    if (modifier->takesValue) {
      // A following word that begins with "--" counts as the next option, not as the value; a
      // value of that form can be given with "=". Nothing after "=", or an empty word, leaves
      // value empty and is refused below.
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < words.size() && !words[i + 1].starts_with("--")) {
        value = words[++i];
      }
      if (value.empty()) {
        return fail(name + " needs a value: " + name + " " + std::string(modifier->valueText));
      }
    } else if (equals != std::string::npos) {
      return fail(name + " takes no value");
    }
    // --port may come again, but not with the same value: its own branch below compares the ports
    // as typed. Other modifiers are refused the second time, even with an equal value.
    const bool repeatable = name == "--port";
    if (!repeatable && std::find(given.begin(), given.end(), name) != given.end()) {
      return fail(name + " is given twice");
    }
    given.push_back(name);
    if (name == "--screen") {
      // An unknown name must end the parse here, because code 0 left in the options would later
      // read as no --screen and select the whole range of screens.
      options.screenCode = ScreenCodeByName(value);
      if (options.screenCode == 0) {
        return fail("unknown screen " + Quoted(value) + "; the screens are " + ScreenNameList());
      }
    } else if (name == "--csv") {
      options.csvPath = value;
    } else if (name == "--separator") {
      const std::string lower = LowerCased(value);
      if (lower == "comma" || lower == ",") {
        options.separator = ',';
      } else if (lower == "semicolon" || lower == ";") {
        options.separator = ';';
      } else if (lower == "tab" || lower == "\t") {
        options.separator = '\t';
      } else {
        return fail("unknown separator " + Quoted(value) + "; use comma, semicolon or tab");
      }
    } else if (name == "--xlsx") {
      options.xlsxPath = value;
    } else if (name == "--into") {
      options.intoPath = value;
    } else if (name == "--port") {
      if (std::find(options.ports.begin(), options.ports.end(), value) != options.ports.end()) {
        return fail("--port " + ShownName(value) + " is given twice");
      }
      options.ports.push_back(value);
    } else if (name == "--verify") {
      options.verify = true;
    } else if (name == "--backup") {
      options.backup = true;
    } else if (name == "--same-identity") {
      options.sameIdentity = true;
    } else if (name == "--keep-identity") {
      options.keepIdentity = true;
    } else if (name == "--report") {
      options.reportPath = value;
    } else if (name == "--json") {
      options.json = true;
    } else if (name == "--html") {
      options.htmlPath = value;
    } else if (name == "--trace") {
      options.tracePath = value;
    }
  }

  if (!action) {
    return fail("no action given: use one of " + ActionList());
  }
  options.action = *action;
  const KnownAction& known = *FindAction(*action);
  // With "--check A.QLX --verify" the bits of --verify hold --clone-out alone, so the AND with the
  // bit of --check gives 0 and the pair is refused.
  for (const std::string& name : given) {
    for (const KnownModifier& modifier : kModifiers) {
      if (modifier.name == name && (modifier.actions & Bit(*action)) == 0) {
        return fail(name + " does not go with " + actionName);
      }
    }
  }
  const int count = static_cast<int>(options.files.size());
  // For "--diff A B C" the count 3 exceeds the 2 operands, and files[2], the first surplus word,
  // is the one named: "C". An action without operands leaves out the part that says what it takes.
  if (count > known.operands) {
    const std::string& extra = options.files[static_cast<size_t>(known.operands)];
    return fail("unexpected argument " + Quoted(extra) +
                (known.operands == 0
                     ? ""
                     : "; " + actionName + " takes " + std::string(known.operandText)));
  }
  if (count < known.operands) return fail(actionName + " needs " + std::string(known.operandText));
  // Asks the list of names seen, not the stored values: a comma in options.separator may have been
  // typed or be the default, and the checks below must tell the two apart.
  const auto isGiven = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  if (isGiven("--xlsx") && isGiven("--csv")) {
    return fail("--csv and --xlsx cannot be used together: an export writes one file");
  }
  if (isGiven("--xlsx") && isGiven("--separator")) {
    return fail("--separator goes with a CSV export, not with --xlsx");
  }
  // An empty path can here mean just that --into was left out, since the loop has refused empty
  // values.
  if (options.action == CliAction::kImport && options.intoPath.empty()) {
    return fail("--import needs --into FILE.QLX, the clone data file to change");
  }
  // One asks for the file's identity in the radios and the other for the radio's own, so there is
  // no sensible result for both.
  if (options.sameIdentity && options.keepIdentity) {
    return fail("--same-identity and --keep-identity cannot be used together");
  }
  return parse;
}

// Without an action every line is given, the one of the full-screen program included; that line
// has no action and so matches none that is asked for. --version has no line of its own and
// borrows the one it shares with --help.
std::string UsageText(std::optional<CliAction> action) {
  std::string text;
  for (const UsageLine& line : kUsageLines) {
    if (action && !(line.action == *action ||
                    (*action == CliAction::kVersion && line.action == CliAction::kHelp))) {
      continue;
    }
    // Both strings are seven characters wide, which lines up the program's name on the lines of
    // the usage.
    text += text.empty() ? "usage: " : "       ";
    text += "sw7240 ";
    text += line.words;
    text += "\n";
  }
  return text;
}

// The option lists come from the same tables that the parser reads, so a new row in them appears
// here without further work.
std::string HelpText() {
  std::string text = UsageText(std::nullopt);
  // Broken into lines by hand, as this text does not pass through AppendEntry; the same holds for
  // the closing text.
  text +=
      "\nWithout options the full-screen program starts, loading FILE (\".QLX\" added\n"
      "when the name has no extension) or the region preset K830EUR.INI, K830USA.INI\n"
      "or K830UK.INI.\n"
      "\nOptions (they run without drawing a screen):\n";
  // Takes left by value because the calls below build it on the spot from a name and, where there
  // is one, the text of its operand or value.
  auto entry = [&text](std::string left, std::string_view explanation) {
    AppendEntry(text, std::move(left), explanation);
  };
  for (const KnownAction& known : kActions) {
    entry(std::string(known.name) + (known.operands ? " " + std::string(known.operandText) : ""),
          known.explanation);
  }
  for (const KnownModifier& modifier : kModifiers) {
    entry(std::string(modifier.name) +
              (modifier.takesValue ? " " + std::string(modifier.valueText) : ""),
          modifier.explanation);
  }
  text += "\nScreens (any case):\n  " + ScreenNameList() + "\n";
  text +=
      "\nExit status: 0 done; 1 the work failed, the reason on standard error (--diff:\n"
      "the images differ); 2 wrong or missing arguments (--diff: a file could not be\n"
      "read). SW7240_COM1 names the device of COM1, the default port.\n"
      "\nRecovery copies and the radio history are kept in $SW7240_STATE, else in\n"
      "$XDG_STATE_HOME/sw7240, else in ~/.local/state/sw7240; an empty SW7240_STATE\n"
      "keeps none.\n";
  return text;
}

}  // namespace sw7240
