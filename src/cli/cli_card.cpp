// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_card.h"

#include <cstdint>
#include <vector>

#include "base/cp437.h"
#include "base/text.h"
#include "cli/cli_history.h"
#include "radio/cell_codes.h"
#include "radio/identity.h"
#include "tables/table_model.h"

namespace sw7240 {

namespace {

// The page is sized for the smaller of A4 (210 x 297 mm) and Letter (216 x 279 mm) less the
// margins, so the same file prints on one page of either; the paper is the printer's, so
// @page names no size.
constexpr std::string_view kStyle = R"(
@page { margin: 10mm 12mm; }
* { box-sizing: border-box; }
html { color: #000; background: #fff; font: 11pt/1.25 "DejaVu Sans", "Liberation Sans", Arial, Helvetica, sans-serif; }
body { margin: 0; }
.card { width: 186mm; margin: 0 auto; }
@media screen {
  html { background: #d8d8d8; }
  .card { background: #fff; margin: 8mm auto; padding: 10mm 12mm; width: 210mm; box-shadow: 0 1mm 4mm #888; }
}
@media print {
  .card { width: auto; }
  section, table { break-inside: avoid; }
}
header { display: flex; justify-content: space-between; align-items: baseline; border-bottom: 1.5pt solid #000; padding-bottom: 1.5mm; }
h1 { font-size: 15pt; margin: 0; }
h2 { font-size: 11.5pt; margin: 4mm 0 1.5mm; text-transform: uppercase; letter-spacing: .04em; }
.made { margin: 0; text-align: right; }
.file { font-weight: bold; overflow-wrap: anywhere; }
.ids { display: flex; gap: 5mm; margin-top: 4mm; }
.id { flex: 1; border: 1.5pt solid #000; border-radius: 2mm; padding: 1.5mm 3mm 2mm; }
.id h2 { margin: 0; font-size: 8.5pt; }
.id p { margin: 0; font: bold 22pt "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace; letter-spacing: .06em; }
.columns { display: grid; grid-template-columns: 1fr 1fr; gap: 6mm; align-items: start; }
table { border-collapse: collapse; width: 100%; }
th, td { border: .5pt solid #777; padding: .75mm 1.6mm; text-align: center; }
thead th { background: #e4e4e4; font-size: 8pt; font-weight: bold; }
tbody th { text-align: right; width: 11mm; }
.channel { text-align: left; white-space: pre; font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace; font-size: 11.5pt; }
.na { color: #999; }
tbody.slots tr:first-child > * { border-top: 1.5pt solid #000; }
.settings th { text-align: left; font-weight: normal; width: auto; }
.settings td { text-align: left; font-weight: bold; white-space: pre; }
.wx th, .wx td { width: auto; }
.none { margin: 0; }
footer { margin-top: 4mm; border-top: .5pt solid #777; padding-top: 1mm; font-size: 7.5pt; color: #444; }
)";

// Code page 437 text of the tables, escaped; control codes show as the PC draws them.
std::string HtmlFromCp437(std::string_view cp437) { return HtmlEscaped(ShownUtf8FromCp437(cp437)); }

// A naming column (CH No., TITLE) and the value columns right of it up to the next one: one
// half of a two-half screen.
struct ColumnGroup {
  // These are indexes into table.columns, and equally into each row of table.cells.
  size_t naming = 0;
  std::vector<size_t> values;
};

// Columns before the first naming column belong to no group and are left out. With naming columns
// at 0 and 3 of five, the groups are 0 with 1 and 2, and 3 with 4.
std::vector<ColumnGroup> GroupsOf(const TableModel& table) {
  std::vector<ColumnGroup> groups;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c].NamesRows()) {
      groups.push_back({c, {}});
    } else if (!groups.empty()) {
      groups.back().values.push_back(c);
    }
  }
  return groups;
}

// A row of one half that names something (its naming cell is not blank).
struct NamedRow {
  // The pointers lead into the TableModel the row was made from, so that table must outlive the
  // row and keep its cells unchanged.
  const TableCell* name = nullptr;
  std::vector<const TableCell*> values;
};

// Goes through the groups outside and the rows inside, so the whole left half comes before the
// right half and a two-half screen reads as one long list.
std::vector<NamedRow> NamedRows(const TableModel& table) {
  std::vector<NamedRow> rows;
  for (const ColumnGroup& group : GroupsOf(table)) {
    for (const std::vector<TableCell>& cells : table.cells) {
      // A half with fewer entries than the other has blank naming cells at its end, and these give
      // no row.
      if (cells[group.naming].text.empty()) continue;
      NamedRow row{&cells[group.naming], {}};
      for (size_t c : group.values) row.values.push_back(&cells[c]);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The class also picks the text: a cell given a class prints its shown form, one without prints
// its text. A cell that does not apply gets the class na as well, so a channel cell becomes
// "channel na", which the style greys.
void AppendCell(std::string& html, const TableCell& cell, std::string_view cellClass = "") {
  std::string classes(cellClass);
  if (!cell.applies) classes += classes.empty() ? "na" : " na";
  html += classes.empty() ? "<td>" : "<td class=\"" + classes + "\">";
  html += HtmlFromCp437(cellClass.empty() ? cell.text : cell.shown);
  html += "</td>";
}

void AppendIdentity(std::string& html, std::string_view title, const MemoryImage& image,
                    int address) {
  const std::string digits = IdentityDigits(image, address);
  html += "<div class=\"id\"><h2>";
  html += HtmlEscaped(title);
  html += "</h2><p>";
  // No digits means no identity to print, and the box says OFF instead of standing empty.
  html += digits.empty() ? "OFF" : HtmlEscaped(digits);
  html += "</p></div>\n";
}

// Every memory channel, the numbered ones first, then the special slots (CALL, CH16, ...)
// under a rule of their own; the columns under the memory screen's headings.
void AppendMemoryChannels(std::string& html, const TableModel& table) {
  const std::vector<ColumnGroup> groups = GroupsOf(table);
  html += "<section class=\"memory\"><h2>Memory channels</h2>\n<table>\n<thead><tr>";
  // The headings come from the first group alone, while the rows come from every group. The halves
  // must therefore have the same value columns in the same order, or values would stand under the
  // wrong heading.
  if (!groups.empty()) {
    html += "<th>" + HtmlFromCp437(table.columns[groups[0].naming].heading) + "</th>";
    for (size_t c : groups[0].values) {
      html += "<th>" + HtmlFromCp437(table.columns[c].heading) + "</th>";
    }
  }
  html += "</tr></thead>\n<tbody>\n";
  bool inSlots = false;
  for (const NamedRow& row : NamedRows(table)) {
    // The first name that is not all digits closes the numbered body and opens the slots one,
    // whose first row the style gives the heavier rule. The flag is never reset, so this happens
    // once and later rows stay in the second body.
    if (!inSlots && !AllDigits(row.name->text)) {
      html += "</tbody>\n<tbody class=\"slots\">\n";
      inSlots = true;
    }
    html += "<tr><th>" + HtmlFromCp437(row.name->text) + "</th>";
    for (size_t i = 0; i < row.values.size(); ++i) {
      // The first value column takes the channel class: left-aligned, fixed-width, with its blanks
      // kept.
      AppendCell(html, *row.values[i], i == 0 ? "channel" : "");
    }
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>\n</section>\n";
}

// The WX channels whose CH INH (the screen's first value column) is not set, with lock-out.
void AppendWxChannels(std::string& html, const TableModel& table) {
  html += "<section><h2>WX channels in use</h2>\n";
  std::vector<NamedRow> inUse;
  // The list is a temporary that lives until the loop ends, so its rows can be moved out; their
  // cell pointers still lead into the table.
  for (NamedRow& row : NamedRows(table)) {
    if (!row.values.empty() && row.values[0]->text.empty()) inUse.push_back(std::move(row));
  }
  const std::vector<ColumnGroup> groups = GroupsOf(table);
  if (inUse.empty() || groups.empty()) {
    html += "<p class=\"none\">None: every WX channel is inhibited.</p>\n</section>\n";
    return;
  }
  // This table is turned on its side: the channels run across as columns and each remaining
  // setting becomes a row.
  html += "<table class=\"wx\">\n<tr><th>" +
          HtmlFromCp437(table.columns[groups[0].naming].heading) + "</th>";
  for (const NamedRow& row : inUse) html += "<td>" + HtmlFromCp437(row.name->text) + "</td>";
  html += "</tr>\n";
  // Starts at 1 because column 0 is the inhibit column, blank for every channel that got this far.
  // The headings come from the first group, so each row must have a value at the same position v.
  for (size_t v = 1; v < groups[0].values.size(); ++v) {
    html += "<tr><th>" + HtmlFromCp437(table.columns[groups[0].values[v]].heading) + "</th>";
    for (const NamedRow& row : inUse) AppendCell(html, *row.values[v]);
    html += "</tr>\n";
  }
  html += "</table>\n</section>\n";
}

// Every common setting that applies, by its title on the screen, the left table first.
void AppendCommonSettings(std::string& html, const TableModel& table) {
  html += "<section><h2>Common settings</h2>\n<table class=\"settings\">\n";
  for (const NamedRow& row : NamedRows(table)) {
    // A setting without a value column, or whose value does not apply, is left off the card
    // altogether instead of being greyed as in the channel table.
    if (row.values.empty() || !row.values[0]->applies) continue;
    html += "<tr><th>" + HtmlFromCp437(row.name->text) + "</th>";
    AppendCell(html, *row.values[0]);
    html += "</tr>\n";
  }
  html += "</table>\n</section>\n";
}

}  // namespace

// Works byte by byte, which is right for UTF-8 since the bytes of a multi-byte character are all
// 0x80 or above and cannot match these five. One pass means an ampersand it has written is not
// escaped again: A&B becomes A&amp;B. Text already escaped must not be passed in a second time.
std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Builds the page from top to bottom in one string: head with the style inlined, title line, the
// two identities, then the two columns and the footer. Each Append function adds a complete piece,
// while the elements around them are opened and closed here, so a moved piece must stay between
// its own tags.
std::string ChannelCardHtml(const ProgramState& state, std::string_view fileName,
                            int64_t madeUnixSeconds) {
  // Escaped once here, then used in both the title and the heading.
  const std::string file = HtmlEscaped(fileName);
  std::string made = LocalTimeText(madeUnixSeconds);
  // Cuts at the last colon, so a text ending in 14:05:09 ends in 14:05. Without a colon, rfind
  // gives npos and the text stays whole.
  made = made.substr(0, made.rfind(':'));  // to the minute
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<title>MR-K830 card: " + file + "</title>\n<style>" + std::string(kStyle) +
          "</style>\n</head>\n<body>\n<main class=\"card\">\n";
  html += "<header><h1>MR-K830 channel card</h1><p class=\"made\"><span class=\"file\">" + file +
          "</span><br>made " + HtmlEscaped(made) + "</p></header>\n";
  html += "<section class=\"ids\">\n";
  AppendIdentity(html, "DSC ID", state.image, kDscIdAddress);
  AppendIdentity(html, "ATIS ID", state.image, kAtisIdAddress);
  html += "</section>\n<div class=\"columns\">\n";
  // The table model is a temporary that lasts until the call returns, long enough for the row
  // pointers taken inside it.
  AppendMemoryChannels(html, BuildTableModel(state, state.image, kMemoryChannelScreen));
  // Common settings and WX channels share one element so that the two-column grid sees just two
  // children. Without it the WX section would become a third item and start a new row under the
  // memory channels.
  html += "<div>\n";
  AppendCommonSettings(html, BuildTableModel(state, state.image, kCommonScreen));
  AppendWxChannels(html, BuildTableModel(state, state.image, kWxScreen));
  // Closes the right-hand element first, then the grid opened after the identities.
  html += "</div>\n</div>\n";
  html +=
      "<footer>LOCK-OUT L, LOW PWR P, DUP D as the screens show them; a grey - does not "
      "apply to that channel. Made by sw7240 " SW7240_VERSION ".</footer>\n";
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace sw7240
