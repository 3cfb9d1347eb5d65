// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_json.h"

#include <ctime>

#include "base/cp437.h"
#include "sheets/screen_names.h"

namespace sw7240 {

// Builds the JSON documents of the command line and turns them into text. The builders return
// trees without printing, and JsonText writes a finished tree on one line, replacing invalid UTF-8
// where the library's default would throw. Json is the ordered variant, so members appear in the
// order they are written in the builders. Inner lists are filled first and then moved into the
// enclosing object.
std::string JsonText(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json TableJson(const TableModel& table) {
  Json columns = Json::array();
  for (const TableColumn& column : table.columns) {
    // A braced list becomes an object only while each element is a pair that starts with a string;
    // any other element would turn it into an array.
    columns.push_back(
        {{"heading", Utf8FromCp437(column.heading)}, {"names_rows", column.NamesRows()}});
  }
  Json rows = Json::array();
  for (const std::vector<TableCell>& cells : table.cells) {
    Json row = Json::array();
    for (const TableCell& cell : cells) {
      row.push_back({{"text", Utf8FromCp437(cell.text)}, {"applies", cell.applies}});
    }
    rows.push_back(std::move(row));
  }
  return {{"screen", std::string(ScreenNameByCode(table.screenCode))},
          {"title", Utf8FromCp437(table.title)},
          {"columns", std::move(columns)},
          {"rows", std::move(rows)}};
}

// The blocks found are listed even when a problem stopped the reading; "complete" depends only on
// there being no problem.
Json CheckJson(const std::string& path, const std::vector<Block>& blocksFound,
               size_t blocksExpected, const std::optional<CloneDataProblem>& problem) {
  Json blocks = Json::array();
  int line = 2;  // the header is line 1
  for (const Block& block : blocksFound) {
    blocks.push_back({{"line", line++}, {"address", block.address}, {"length", block.length}});
  }
  Json problems = Json::array();
  if (problem) {
    problems.push_back({{"line", problem->line > 0 ? Json(problem->line) : Json(nullptr)},
                        {"message", problem->message}});
  }
  return {{"file", path},
          {"complete", !problem},
          {"blocks_expected", blocksExpected},
          {"blocks", std::move(blocks)},
          {"problems", std::move(problems)}};
}

Json DiffJson(const std::string& pathA, const std::string& pathB,
              const ImageDifferences& differences) {
  Json cells = Json::array();
  for (const CellDifference& cell : differences.cells) {
    cells.push_back({{"screen", std::string(ScreenNameByCode(cell.screenCode))},
                     {"row", cell.row + 1},
                     {"row_name", Utf8FromCp437(cell.rowName)},
                     {"column", cell.column + 1},
                     {"heading", Utf8FromCp437(cell.heading)},
                     {"a", Utf8FromCp437(cell.a)},
                     {"b", Utf8FromCp437(cell.b)}});
  }
  Json bytes = Json::array();
  for (const ByteDifference& byte : differences.bytes) {
    bytes.push_back({{"address", byte.address}, {"a", byte.a}, {"b", byte.b}});
  }
  return {{"a", pathA},
          {"b", pathB},
          {"equal", differences.Empty()},
          {"cells", std::move(cells)},
          {"bytes", std::move(bytes)}};
}

// Empty texts stay "" here, unlike in the ports document, where TextOrNull makes them null. A time
// that cannot be converted is "" as well.
Json ReportJson(const std::vector<RadioRecord>& records) {
  Json radios = Json::array();
  for (const RadioRecord& r : records) {
    radios.push_back({{"port", r.device},
                      {"direction", r.direction},
                      {"result", r.result},
                      {"dsc_id", r.dscId},
                      {"atis_id", r.atisId},
                      {"start", LocalIsoTime(r.startSeconds)},
                      {"end", LocalIsoTime(r.endSeconds)},
                      {"verify", r.verify},
                      {"file", r.file},
                      {"backup", r.backup},
                      {"message", r.message}});
  }
  return {{"radios", std::move(radios)}};
}

namespace {

// A text, or null where there is none.
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Serves both the device of a COM port and the other devices, so a change of members here shows in
// both places.
Json DeviceJson(const SerialDeviceFacts& d) {
  Json holders = Json::array();
  for (const SerialHolder& h : d.holders) {
    holders.push_back(
        {{"pid", h.pid}, {"name", TextOrNull(h.name)}, {"how", h.how}, {"stale", h.stale}});
  }
  return {{"path", d.path},
          {"present", d.present},
          {"not_a_serial_device", TextOrNull(d.notDevice)},
          {"what", TextOrNull(d.kind)},
          {"no_hardware", d.noHardware},
          {"stable_name", TextOrNull(d.stableName)},
          {"low_latency", TextOrNull(d.lowLatency)},
          {"may_open", d.mayOpen},
          {"denied", TextOrNull(d.denied)},
          {"holders", std::move(holders)},
          {"holders_unknown", TextOrNull(d.holdersUnknown)},
          {"usable", d.Usable()}};
}

}  // namespace

Json PortsJson(const PortsReport& report) {
  Json ports = Json::array();
  for (const PortFacts& p : report.ports) {
    // Stays null unless the port names a network server, so the member is present either way.
    Json network = nullptr;
    if (p.network) {
      // The answer text holds the reason for a failure, so an empty one means the server answers:
      // "answers" is then true and "reason" null.
      network = {{"kind", p.network->kind == PortName::kRfc2217 ? "rfc2217" : "tcp"},
                 {"host", p.network->host},
                 {"port", p.network->port},
                 {"answers", p.answer.empty()},
                 {"reason", TextOrNull(p.answer)}};
    }
    ports.push_back({{"port", "COM" + std::to_string(p.port)},
                     {"setting", p.setting},
                     {"why", p.why},
                     {"problem", TextOrNull(p.problem)},
                     {"network", std::move(network)},
                     {"device", p.device ? DeviceJson(*p.device) : Json(nullptr)},
                     {"usable", p.usable}});
  }
  Json others = Json::array();
  for (const SerialDeviceFacts& d : report.others) {
    // The stable name is preferred, with the path as fallback: /dev/ttyUSB0 without one gives
    // "SW7240_COM1=/dev/ttyUSB0". Every entry names COM1, so these are alternatives, not settings
    // to use together.
    others.push_back(
        {{"device", DeviceJson(d)},
         {"setting", "SW7240_COM1=" + (d.stableName.empty() ? d.path : d.stableName)}});
  }
  return {
      {"any_usable", report.anyUsable}, {"ports", std::move(ports)}, {"others", std::move(others)}};
}

std::string LocalIsoTime(int64_t unixSeconds) {
  const time_t when = static_cast<time_t>(unixSeconds);
  std::tm local{};
  char text[40] = "";
  // When strftime returns 0 the buffer's content is unspecified, so it is not used and the result
  // is empty.
  if (localtime_r(&when, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) {
    return {};
  }
  std::string iso = text;
  // "2024-05-01T16:30:05+0200" has 24 characters, so the colon goes in at index 22, between the
  // offset's hours and minutes. The size test keeps the subtraction from wrapping on a short text.
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");  // +0200 -> +02:00
  return iso;
}

// The time is given twice: "unix_seconds" remains usable when "time" is empty because it could not
// be converted. ListHistory passes an empty folder when history is off, which becomes null, as
// does a copy number of 0.
Json HistoryJson(const std::string& folder, const std::vector<KeptCopy>& copies) {
  Json list = Json::array();
  for (const KeptCopy& copy : copies) {
    list.push_back({{"time", LocalIsoTime(copy.unixSeconds)},
                    {"unix_seconds", copy.unixSeconds},
                    {"kind", copy.kind},
                    {"source", copy.source},
                    {"dsc_id", copy.dscId},
                    {"path", copy.path},
                    {"number", copy.number == 0 ? Json(nullptr) : Json(copy.number)}});
  }
  return {{"folder", TextOrNull(folder)}, {"copies", std::move(list)}};
}

}  // namespace sw7240
