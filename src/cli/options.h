// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options: words of the command line that start with "--". They run
// without drawing a screen, write results to standard output and messages to standard
// error; any other command line starts the full-screen program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

enum class CliAction {
  kHelp,
  kVersion,
  kCheck,
  kShow,
  kExport,
  kImport,
  kDiff,
  kCloneIn,
  kCloneOut,
  kHistory,
  kPorts,
  kCard
};

struct CliOptions {
  CliAction action = CliAction::kHelp;
  std::vector<std::string> files;  // the action's operands, in order
  int screenCode = 0;              // --screen: 61-69; 0 for every screen
  std::string csvPath;             // --csv (export); empty for standard output
  char separator = ',';            // --separator (export as CSV): ',', ';' or a tab
  std::string xlsxPath;            // --xlsx (export): a workbook instead of CSV
  std::string intoPath;            // --into (import)
  std::vector<std::string> ports;  // --port, in order given
  bool verify = false;             // --verify (clone out)
  bool backup = false;             // --backup (clone out): read each radio first
  bool sameIdentity = false;       // --same-identity (clone out to a fleet)
  bool keepIdentity = false;       // --keep-identity (clone out to one radio)
  std::string reportPath;          // --report (clone in and out): one CSV row per radio
  bool json = false;               // --json: one JSON document on standard output instead of text
  std::string htmlPath;            // --html (card); empty for standard output
  std::string tracePath;           // --trace (clone in and out): every byte of the lines
};

struct CliParse {
  CliOptions options;
  std::string usageError;  // empty when the words made a valid request
  bool hasAction = false;  // options.action was given (the usage line to show with an error)
};

// True when a word starts with "--": the command line is then the program's own options.
bool IsOptionCommandLine(const std::vector<std::string>& words);
// The words after the program name. Values may follow their option as the next word or
// after "=" ("--screen=int").
CliParse ParseCliOptions(const std::vector<std::string>& words);

// The usage lines (of one action, or all), the first starting "usage: ", each ended by a
// newline.
std::string UsageText(std::optional<CliAction> action);
// What --help prints: the usage, each option with a line of explanation, the screen names.
std::string HelpText();

}  // namespace sw7240
