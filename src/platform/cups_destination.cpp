// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cups_destination.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sw7240 {

namespace {

// Settles a print's destination and gathers the option texts that belong to it. ReadCupsSettings
// takes the environment and both files once, and the two functions after it work on that copy
// alone. They go through the files in opposite orders: the choice stops at the first Default it
// finds, so the user's file comes first, while later options override earlier ones, so there it
// comes last.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An unset variable and an empty one look the same to the callers.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The sizes are compared first because a string_view need not end in a null character, and
// strncasecmp then stays within both.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

CupsDestination Split(std::string_view name) {
  // Only the first slash divides: "a/b/c" gives queue "a" and instance "b/c".
  const size_t slash = name.find('/');
  CupsDestination d;
  d.queue = std::string(name.substr(0, slash));
  if (slash != std::string_view::npos) d.instance = std::string(name.substr(slash + 1));
  return d;
}

// One "Dest NAME options" or "Default NAME options" line of an lpoptions file.
struct Line {
  bool isDefault = false;
  // Both views point into the text given to ForEachLine, so a visitor that keeps them must copy
  // them.
  std::string_view name;
  std::string_view options;
};

// Lines without a name, with another keyword or with a leading blank are skipped. A last line
// without a newline is still read.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) continue;
    Line l;
    const std::string_view keyword = line.substr(0, space);
    if (SameName(keyword, "Default")) {
      l.isDefault = true;
    } else if (!SameName(keyword, "Dest")) {
      continue;
    }
    line = line.substr(space);
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    line = line.substr(start);
    const size_t nameEnd = line.find_first_of(" \t");
    l.name = line.substr(0, nameEnd);
    l.options = nameEnd == std::string_view::npos ? std::string_view() : line.substr(nameEnd + 1);
    visit(l);
  }
}

std::string DefaultIn(std::string_view text) {
  std::string found;
  ForEachLine(text, [&](const Line& l) {
    // When a file has several Default lines, the last one wins.
    if (l.isDefault) found = std::string(l.name);
  });
  return found;
}

}  // namespace

CupsSettings ReadCupsSettings() {
  CupsSettings s;
  s.lpdest = Variable("LPDEST");
  s.printer = Variable("PRINTER");
  const std::string root = Variable("CUPS_SERVERROOT");
  s.systemFile = FileText((root.empty() ? std::string("/etc/cups") : root) + "/lpoptions");
  const std::string home = Variable("HOME");
  // Without HOME the path would start at the root directory, so the user's file counts as empty.
  if (!home.empty()) s.userFile = FileText(home + "/.cups/lpoptions");
  return s;
}

CupsDestination ChooseDestination(std::string_view named, const CupsSettings& settings) {
  if (!named.empty()) return Split(named);
  if (!settings.lpdest.empty()) return Split(settings.lpdest);
  if (!settings.printer.empty() && settings.printer != "lp") return Split(settings.printer);
  for (const std::string* file : {&settings.userFile, &settings.systemFile}) {
    if (const std::string name = DefaultIn(*file); !name.empty()) return Split(name);
  }
  return {};
}

std::vector<std::string> DestinationOptionTexts(const CupsDestination& destination,
                                                const CupsSettings& settings) {
  std::vector<std::string> queue;
  std::vector<std::string> instance;
  for (const std::string* file : {&settings.systemFile, &settings.userFile}) {
    ForEachLine(*file, [&](const Line& l) {
      const CupsDestination d = Split(l.name);
      // isDefault is not looked at: a Default line carries options for its destination just as a
      // Dest line does.
      if (!SameName(d.queue, destination.queue)) return;
      if (d.instance.empty()) {
        queue.emplace_back(l.options);
      } else if (!destination.instance.empty() && SameName(d.instance, destination.instance)) {
        instance.emplace_back(l.options);
      }
    });
  }
  // The instance's texts go last whichever file they came from, so even the system's instance
  // options override the user's queue options.
  queue.insert(queue.end(), instance.begin(), instance.end());
  return queue;
}

}  // namespace sw7240
