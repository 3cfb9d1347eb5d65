// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/workbook_reader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "base/cp437.h"
#include "platform/workbook_libraries.h"

namespace sw7240 {

namespace {

// Turns the bytes of an .xlsx workbook into sheets of cell values, or into one error text with no
// sheets. ReadWorkbook opens the zip through Package, whose Parse inflates one part at a time and
// feeds it to expat. Expat's callbacks reach an XmlPart subclass that gathers what that part
// holds. The relationships lead to the other parts, and the shared strings and styles must be read
// before the sheets, because SheetPart resolves both as each cell ends. Limits on bytes, strings
// and cells are checked while reading, and the first failure ends the whole read.
constexpr int kLastRow = 1048576;  // the largest sheet Excel makes
constexpr int kLastColumn = 16384;
// Inflated bytes handed to expat at a time; the count must fit the int length that XML_Parse
// takes.
constexpr size_t kChunk = 1 << 16;
constexpr size_t kRatioFloor = 1 << 20;  // parts below this may inflate as much as they like

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The local part of an expat name "namespace|local": the two spreadsheet namespaces
// (transitional and strict) name the same elements.
std::string_view LocalName(const XML_Char* name) {
  // A name without a namespace carries no bar and is returned whole, as with most attributes.
  const char* bar = std::strrchr(name, '|');
  return bar != nullptr ? bar + 1 : name;
}

// Expat passes attributes as name, value, name, value, ending in a null, hence the step of two.
// The prefix is ignored, so "id" finds r:id. The returned pointer lasts only for the callback, so
// callers copy what they keep.
const char* Attribute(const XML_Char** attributes, std::string_view local) {
  for (size_t i = 0; attributes[i] != nullptr; i += 2) {
    if (LocalName(attributes[i]) == local) return attributes[i + 1];
  }
  return nullptr;
}

// Takes the whole text or nothing: a null pointer, an empty string, "12a", a leading blank or plus
// sign and an overflowing number all give nullopt. A minus sign is accepted, so callers check the
// range themselves.
std::optional<long> WholeNumber(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view s(text);
  long value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Spreadsheet strings write characters XML cannot carry as "_xHHHH_" ("_x000D_" for CR).
std::string DecodedText(const std::string& text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // An escape is seven characters long, so the closing underscore sits at i + 6 and the four hex
    // digits at i + 2 to i + 5. What was decoded is not scanned again: "_x005F_x000D_" becomes "_"
    // followed by the plain text "x000D_", which is how a literal "_x000D_" is written.
    if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_') {
      unsigned code = 0;
      const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
      if (ec == std::errc() && end == text.data() + i + 6) {
        AppendUtf8(out, static_cast<char32_t>(code));
        i += 7;
        continue;
      }
    }
    // Anything that merely looks like an escape, such as "_x12", is copied one character at a
    // time.
    out.push_back(text[i++]);
  }
  return out;
}

// --- expat ---------------------------------------------------------------------------------

class XmlPart {
 public:
  // Receives one part's elements and text, with names already reduced to their local part. Text
  // may deliver one run in several pieces, so handlers append and wait for the end tag before they
  // interpret it.
  virtual ~XmlPart() = default;
  virtual void Start(std::string_view name, const XML_Char** attributes) = 0;
  virtual void End(std::string_view name) = 0;
  virtual void Text(std::string_view) {}

  // Ends the parse: the part cannot be taken.
  void Fail(const std::string& reason) {
    // The first reason is kept, since expat may still deliver a callback or two after a stop.
    // Stopping makes XML_Parse return an error, and Feed then reports this reason in place of
    // expat's own. Handlers still return straight after calling Fail, because the call itself does
    // not leave them.
    if (failure_.empty()) failure_ = reason;
    if (parser_ != nullptr) XML_StopParser(parser_, XML_FALSE);
  }
  const std::string& Failure() const { return failure_; }
  // Set only while Package::Parse runs; it is cleared before the parser is freed, so Fail cannot
  // reach a dead parser.
  void SetParser(XML_Parser parser) { parser_ = parser; }

 private:
  XML_Parser parser_ = nullptr;
  std::string failure_;
};

extern "C" {
// Expat is a C library and calls back through plain functions. The user data was stored from an
// XmlPart reference, so the cast back must name XmlPart and not a derived class.
static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<XmlPart*>(data)->Start(LocalName(name), attributes);
}
static void OnEnd(void* data, const XML_Char* name) {
  static_cast<XmlPart*>(data)->End(LocalName(name));
}
static void OnText(void* data, const XML_Char* text, int length) {
  static_cast<XmlPart*>(data)->Text(std::string_view(text, static_cast<size_t>(length)));
}
// Expat calls this before it reads the declarations inside the DOCTYPE, so the parse ends before
// an entity could be defined or expanded.
static void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<XmlPart*>(data)->Fail(
      "it declares a DOCTYPE, which no spreadsheet writes (entity declarations are refused)");
}
static void OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                     const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<XmlPart*>(data)->Fail("it declares an entity, which no spreadsheet writes");
}
}

// --- the zip package -------------------------------------------------------------------------

class Package {
 public:
  Package(std::string_view bytes, const WorkbookLimits& limits) : limits_(limits) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip neither to free nor to own the buffer, and it reads from it later on, so
    // the bytes must outlive this object. The same holds for the limits, which are kept by
    // reference.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
      zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
      // libzip takes over the source only when the open succeeds; after a failed open it is still
      // ours to free.
      if (zip_ == nullptr) zip_source_free(source);
    }
    // Copied into a string before zip_error_fini, which releases the message's storage.
    if (zip_ == nullptr) openError_ = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  ~Package() {
    // Closes the archive without writing; this also releases the source it took over.
    if (zip_ != nullptr) zip_discard(zip_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& OpenError() const { return openError_; }
  bool Has(const std::string& name) const { return Locate(name) >= 0; }

  // Inflates the part into the handler; false with a reason in `error`.
  bool Parse(const std::string& name, XmlPart& handler, std::string& error) {
    const zip_int64_t index = Locate(name);
    if (index < 0) {
      error = "the part " + name + " is missing";
      return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
      error = "the part " + name + " cannot be read: " + zip_error_strerror(zip_get_error(zip_));
      return false;
    }
    // Refuses by the size the archive declares, before anything is inflated. The declared size may
    // be absent or untrue, so Feed counts the real bytes again.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > limits_.partBytes) {
      error = "the part " + name + " inflates to " + std::to_string(stat.size) +
              " bytes, more than a workbook of the tables ever holds";
      return false;
    }
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
      const int code = zip_error_code_zip(zip_get_error(zip_));
      if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP) {
        error = "the part " + name + " is encrypted; save the workbook without a password";
      } else {
        error = "the part " + name + " cannot be read: " + zip_error_strerror(zip_get_error(zip_));
      }
      return false;
    }
    // The bar is the separator LocalName looks for; changing one means changing the other.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &handler);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    XML_SetEntityDeclHandler(parser, OnEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    handler.SetParser(parser);
    const bool ok = Feed(name, file, stat, parser, handler, error);
    handler.SetParser(nullptr);
    XML_ParserFree(parser);
    zip_fclose(file);
    return ok;
  }

 private:
  zip_int64_t Locate(const std::string& name) const {
    // Names match without regard to case, so a relationship to "xl/SharedStrings.xml" finds
    // "xl/sharedStrings.xml". A package that failed to open has no parts.
    return zip_ == nullptr ? -1 : zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
  }

  bool Feed(const std::string& name, zip_file_t* file, const zip_stat_t& stat, XML_Parser parser,
            XmlPart& handler, std::string& error) {
    std::string buffer(kChunk, '\0');
    size_t partBytes = 0;
    // A stop asked for by the handler also surfaces as an expat error, so the handler's reason is
    // looked at first; otherwise a refused part would be reported as malformed XML.
    auto xmlFault = [&]() {
      if (!handler.Failure().empty()) {
        error = "the part " + name + " cannot be taken: " + handler.Failure();
      } else {
        error = "the part " + name + " is not well-formed XML (line " +
                std::to_string(XML_GetCurrentLineNumber(parser)) +
                "): " + XML_ErrorString(XML_GetErrorCode(parser));
      }
      return false;
    };
    for (;;) {
      const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
      if (n < 0) {
        error = "the part " + name + " is damaged: " + zip_error_strerror(zip_file_get_error(file));
        return false;
      }
      if (n == 0) break;
      const auto count = static_cast<size_t>(n);
      partBytes += count;
      // This total runs over all parts parsed from the package, so many parts that each stay
      // within partBytes still meet totalBytes. Both checks come before the chunk is given to the
      // parser.
      inflated_ += count;
      if (partBytes > limits_.partBytes || inflated_ > limits_.totalBytes) {
        error =
            "the part " + name + " inflates to more than " +
            std::to_string(partBytes > limits_.partBytes ? limits_.partBytes : limits_.totalBytes) +
            " bytes, more than a workbook of the tables ever holds";
        return false;
      }
      // Whole-number division: with a limit of 100, a part packed in 20000 bytes is refused once
      // it has given 2020000. The floor spares small parts, where repetitive XML packs very
      // tightly, and max avoids dividing by a packed size of zero.
      if (partBytes > kRatioFloor && (stat.valid & ZIP_STAT_COMP_SIZE) != 0 &&
          partBytes / std::max<zip_uint64_t>(stat.comp_size, 1) > limits_.inflationRatio) {
        error = "the part " + name + " inflates more than " +
                std::to_string(limits_.inflationRatio) +
                " times its packed size (a zip bomb); it is not read";
        return false;
      }
      if (XML_Parse(parser, buffer.data(), static_cast<int>(count), XML_FALSE) ==
          XML_STATUS_ERROR) {
        return xmlFault();
      }
    }
    // The empty final call tells expat that the input is over; this is where a part cut off in
    // mid-element, or one with no element at all, is found to be malformed.
    if (XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR) return xmlFault();
    return true;
  }

  const WorkbookLimits& limits_;
  zip_t* zip_ = nullptr;
  std::string openError_;
  size_t inflated_ = 0;
};

// --- the parts -----------------------------------------------------------------------------

struct Relationship {
  std::string type;  // ends in "/worksheet", "/sharedStrings", ...
  std::string target;
};

// Maps relationship ids to part targets. Incomplete entries and targets outside the package are
// passed over, a repeated id keeps its last entry, and beyond 10000 ids further entries are
// dropped without an error.
class RelationshipsPart final : public XmlPart {
 public:
  std::map<std::string, Relationship> byId;
  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name != "Relationship") return;
    const char* id = Attribute(attributes, "Id");
    const char* type = Attribute(attributes, "Type");
    const char* target = Attribute(attributes, "Target");
    const char* mode = Attribute(attributes, "TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    if (mode != nullptr && std::string_view(mode) == "External") return;
    if (byId.size() < 10000) byId[id] = {type, target};
  }
  void End(std::string_view) override {}
  // The target of the first relationship of the type (its last word), or "".
  std::string TargetOf(std::string_view typeWord) const {
    // The map runs in string order of the ids, so with several matches "rId10" is taken before
    // "rId2", whatever their order in the part.
    for (const auto& [id, relation] : byId) {
      if (TypeIs(relation, typeWord)) return relation.target;
    }
    return {};
  }
  static bool TypeIs(const Relationship& relation, std::string_view typeWord) {
    const size_t slash = relation.type.rfind('/');
    // Only the last word of the type is compared, because the transitional and strict forms differ
    // in the address before it. The match is exact, so "worksheet" does not take in "chartsheet".
    return relation.type.substr(slash == std::string::npos ? 0 : slash + 1) == typeWord;
  }
};

struct SheetEntry {
  std::string name;
  std::string relationId;
};

class WorkbookPart final : public XmlPart {
 public:
  std::vector<SheetEntry> sheets;
  bool date1904 = false;
  // Only a starting value; ReadWorkbook sets it from the limits before the parse.
  size_t sheetLimit = 256;
  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name == "workbookPr") {
      const char* flag = Attribute(attributes, "date1904");
      date1904 =
          flag != nullptr && (std::string_view(flag) == "1" || std::string_view(flag) == "true");
    } else if (name == "sheet") {
      const char* sheetName = Attribute(attributes, "name");
      const char* id = Attribute(attributes, "id");  // r:id
      if (sheetName == nullptr || id == nullptr) return;
      if (sheets.size() >= sheetLimit) {
        Fail("it lists more than " + std::to_string(sheetLimit) + " sheets");
        return;
      }
      sheets.push_back({sheetName, id});
    }
  }
  void End(std::string_view) override {}
};

// Collects the strings that cells name by position. Each <si> adds exactly one entry, even an
// empty one, since leaving one out would shift the index of all that follow. Text split into
// several formatted runs has several <t> elements, joined because text_ is cleared only when an
// <si> begins.
class SharedStringsPart final : public XmlPart {
 public:
  explicit SharedStringsPart(const WorkbookLimits& limits) : limits_(limits) {}
  std::vector<std::string> strings;
  void Start(std::string_view name, const XML_Char**) override {
    if (name == "si") {
      inItem_ = true;
      text_.clear();
    } else if (name == "rPh") {
      ++phonetic_;  // readings shown above East Asian text are not part of it
    } else if (name == "t" && inItem_ && phonetic_ == 0) {
      inText_ = true;
    }
  }
  void End(std::string_view name) override {
    if (name == "t") {
      inText_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "si" && inItem_) {
      inItem_ = false;
      if (strings.size() >= limits_.sharedStrings) {
        Fail("it holds more than " + std::to_string(limits_.sharedStrings) + " strings");
        return;
      }
      // Decoded only when the item is complete, because expat may split an escape between two Text
      // calls.
      strings.push_back(DecodedText(text_));
    }
  }
  void Text(std::string_view text) override {
    // Text outside <t>, such as line breaks between elements, also arrives here and must not enter
    // the string.
    if (!inText_) return;
    // The limit is in characters but the sizes are in bytes; a character takes up to four bytes in
    // UTF-8, hence the factor.
    if (text_.size() + text.size() > limits_.textBytes * 4) {
      Fail("a string is longer than " + std::to_string(limits_.textBytes) + " characters");
      return;
    }
    text_ += text;
  }

 private:
  const WorkbookLimits& limits_;
  bool inItem_ = false;
  bool inText_ = false;
  int phonetic_ = 0;
  std::string text_;
};

// Whether a number format shows a date or a time: the built-in date formats, or a format
// code with day, month, year, hour or second fields outside quotes and colour brackets.
bool IsDateFormat(int id, const std::string& code) {
  // These numbers mean dates or times by themselves, whatever the code says; all others are judged
  // by their code, and an empty code is no date.
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
      (id >= 50 && id <= 58)) {
    return true;
  }
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (c == '"') {
      const size_t close = code.find('"', i + 1);
      if (close == std::string::npos) return false;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const size_t close = code.find(']', i + 1);
      if (close == std::string::npos) return false;
      const std::string inside = code.substr(i + 1, close - i - 1);
      // [h], [mm], [ss]: elapsed time; [Red], [$-409], [>100]: not a date field.
      if (!inside.empty() && std::strchr("hHmMsS", inside[0]) != nullptr &&
          inside.find_first_not_of(inside[0]) == std::string::npos) {
        return true;
      }
      i = close;
    } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') {
      // One field letter is enough: "yyyy-mm-dd" ends here at once, while "General" and "0.00" run
      // through to false.
      return true;
    }
  }
  return false;
}

class StylesPart final : public XmlPart {
 public:
  std::vector<bool> dateStyle;  // by cell style index (the "s" of a cell)
  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name == "numFmt") {
      const std::optional<long> id = WholeNumber(Attribute(attributes, "numFmtId"));
      const char* code = Attribute(attributes, "formatCode");
      if (id && code != nullptr && codes_.size() < 10000) codes_[*id] = code;
    } else if (name == "cellXfs") {
      // The <xf> element also occurs under cellStyleXfs, but a cell's "s" counts only those under
      // cellXfs, so the others must not be added. The custom formats stand earlier in the part, so
      // codes_ is filled by now.
      inCellFormats_ = true;
    } else if (name == "xf" && inCellFormats_) {
      const long id = WholeNumber(Attribute(attributes, "numFmtId")).value_or(0);
      const auto it = codes_.find(id);
      if (dateStyle.size() < 100000) {
        dateStyle.push_back(
            IsDateFormat(static_cast<int>(id), it == codes_.end() ? std::string() : it->second));
      }
    }
  }
  void End(std::string_view name) override {
    if (name == "cellXfs") inCellFormats_ = false;
  }

 private:
  std::map<long, std::string> codes_;
  bool inCellFormats_ = false;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilDate(long long days, long long& year, unsigned& month, unsigned& day) {
  // Moves day 0 to 1 March of year 0, so that each counted year ends with its leap day, and then
  // splits the days into 400-year eras of 146097 days. Day 0 becomes 719468: era 4, day 135080 of
  // it, year 369, day 306 of that year, which gives 1 January and, with the 1 added for January
  // and February, 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string TwoDigits(long long n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A date or time serial number as the spreadsheet shows it.
std::string DateText(double serial, bool date1904) {
  std::string sign;
  if (serial < 0 && serial > -1) {  // a negative time, as some programs allow
    sign = "-";
    serial = -serial;
  }
  double whole = std::floor(serial);
  long long seconds = std::llround((serial - whole) * 86400.0);
  // Rounding can reach a full day: 1.999999999 gives 86400 seconds, which would read 24:00:00, so
  // it is carried into the next day.
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += 1;
  }
  const std::string time = TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                           TwoDigits(seconds % 60);
  // In the 1900 system a serial below one is a bare time: 0.75 gives "18:00:00" and -0.25 gives
  // "-06:00:00".
  if (whole == 0 && !date1904) return sign + time;
  // Far beyond any date of a spreadsheet; the empty result makes EndCell fall back to the plain
  // number. It also keeps the cast below within range.
  if (std::fabs(whole) > 3e6) return {};
  auto days = static_cast<long long>(whole);
  // The 1900 system counts a 29 February 1900 that never was: serial 60.
  if (!date1904 && days == 60) return "1900-02-29" + (seconds != 0 ? " " + time : "");
  // Shifts the serial to days since 1970. Serial 45292 less 25569 is 19723, or 2024-01-01. Before
  // the invented leap day the shift is one less, so serial 1 is 1900-01-01 and 59 is 1900-02-28.
  // In the 1904 system serial 0 is 1904-01-01.
  days += date1904 ? -24107 : (days < 60 ? -25568 : -25569);
  long long year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilDate(days, year, month, day);
  std::string date = std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
  return seconds != 0 ? date + " " + time : date;
}

// A number in its shortest decimal spelling without an exponent for the usual sizes.
std::optional<std::string> ShortestNumber(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number; from_chars also accepts "inf" and "nan", which the finite
  // check turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  const double magnitude = std::fabs(value);
  const std::chars_format format = value == 0 || (magnitude >= 1e-9 && magnitude < 1e21)
                                       ? std::chars_format::fixed
                                       : std::chars_format::general;
  // Without a precision, to_chars writes the fewest digits that read back as the same value: a
  // stored "0.10000000000000001" comes out as "0.1". The bounds on fixed notation keep the result
  // well within the buffer.
  const auto [last, fault] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  if (fault != std::errc()) return std::nullopt;
  return std::string(buffer, last);
}

// Reads a reference such as "B3" as row 3, column 2; the last one accepted is "XFD1048576". The
// row and column are written only on success. Signs, "$" and ranges are refused.
bool ParseCellReference(std::string_view ref, int& row, int& column) {
  size_t i = 0;
  long c = 0;
  // The bound inside the loop stops the sum soon after it passes the last column, so a long run of
  // letters cannot overflow; the rows below are handled alike.
  while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])) && c <= kLastColumn) {
    c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    ++i;
  }
  long r = 0;
  const size_t digits = i;
  while (i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i])) && r <= kLastRow) {
    r = r * 10 + (ref[i] - '0');
    ++i;
  }
  if (digits == 0 || i == digits || i != ref.size() || c > kLastColumn || r < 1 || r > kLastRow) {
    return false;
  }
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

// Gathers one sheet's cells in the order of the part, dropping those with neither a value nor a
// formula. Flags record which element the parser is inside, so Text keeps only cell values. The
// strings, styles and output are held by reference and must outlive the parse.
class SheetPart final : public XmlPart {
 public:
  SheetPart(WorkbookSheetValues& out, const std::vector<std::string>& strings,
            const std::vector<bool>& dateStyle, bool date1904, const WorkbookLimits& limits,
            size_t& cellsKept)
      : out_(out),
        strings_(strings),
        dateStyle_(dateStyle),
        date1904_(date1904),
        limits_(limits),
        cellsKept_(cellsKept) {}

  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name == "sheetData") {
      inData_ = true;
    } else if (name == "row" && inData_) {
      const char* r = Attribute(attributes, "r");
      const std::optional<long> number = WholeNumber(r);
      // Row numbers must rise strictly, so a repeated or earlier row ends the read instead of
      // merging with one already taken. A row without a number follows the previous one.
      if (r != nullptr && (!number || *number <= row_ || *number > kLastRow)) {
        Fail("row number " + Quoted(r) + " is out of order or outside a sheet");
        return;
      }
      row_ = number ? static_cast<int>(*number) : row_ + 1;
      column_ = 0;
    } else if (name == "c" && inData_) {
      StartCell(attributes);
    } else if (inCell_ && name == "v") {
      inValue_ = true;
    } else if (inCell_ && name == "f") {
      // Only the presence of a formula is recorded; its text is not collected, since neither text
      // flag is set here.
      cell_.value.formula = true;
    } else if (inCell_ && name == "is") {
      inInline_ = true;
    } else if (inInline_ && name == "rPh") {
      ++phonetic_;
    } else if (inInline_ && name == "t" && phonetic_ == 0) {
      inInlineText_ = true;
    } else if (name == "mergeCell") {
      // Merged ranges stand after the sheet data, so this is not tied to inData_.
      const char* ref = Attribute(attributes, "ref");
      if (ref != nullptr && out_.mergedRanges.size() < 1000) out_.mergedRanges.push_back(ref);
    }
  }

  void End(std::string_view name) override {
    if (name == "sheetData") {
      inData_ = false;
    } else if (name == "c" && inCell_) {
      EndCell();
    } else if (name == "v") {
      inValue_ = false;
    } else if (name == "is") {
      inInline_ = false;
    } else if (name == "rPh" && inInline_) {
      --phonetic_;
    } else if (name == "t") {
      inInlineText_ = false;
    }
  }

  void Text(std::string_view text) override {
    if (!inValue_ && !inInlineText_) return;
    if (raw_.size() + text.size() > limits_.textBytes * 4) {
      Fail("cell " + CellReference(cell_.row, cell_.column) + " holds more than " +
           std::to_string(limits_.textBytes) + " characters");
      return;
    }
    raw_ += text;
  }

 private:
  void StartCell(const XML_Char** attributes) {
    if (row_ == 0) row_ = 1;  // a cell outside any row element
    const char* ref = Attribute(attributes, "r");
    int row = row_;
    // A cell without a reference takes the column after the previous cell: after C5 comes D5. A
    // reference, when present, replaces both numbers.
    int column = column_ + 1;
    if (ref != nullptr && !ParseCellReference(ref, row, column)) {
      Fail("cell reference " + Quoted(ref) + " is not a cell of a sheet");
      return;
    }
    if (column > kLastColumn) {
      Fail("row " + std::to_string(row) + " has more than " + std::to_string(kLastColumn) +
           " columns");
      return;
    }
    column_ = column;
    const char* type = Attribute(attributes, "t");
    type_ = type != nullptr ? type : "n";
    const long style = WholeNumber(Attribute(attributes, "s")).value_or(0);
    // A missing style counts as style 0, and an index beyond the styles read means no date.
    dateStyled_ = style >= 0 && static_cast<size_t>(style) < dateStyle_.size() &&
                  dateStyle_[static_cast<size_t>(style)];
    // Everything of the previous cell is replaced here, including the cell_ that EndCell moved
    // away, so no text or formula mark carries over.
    cell_ = WorkbookCellValue{row, column, {}};
    raw_.clear();
    inCell_ = true;
  }

  void EndCell() {
    inCell_ = false;
    WorkbookValue& value = cell_.value;
    const std::string where = "cell " + CellReference(cell_.row, cell_.column);
    if (type_ == "s") {
      // A cell that has only a style is no value and no fault; it is left out.
      if (raw_.empty() && !value.formula) return;
      const std::optional<long> index = WholeNumber(raw_.c_str());
      if (!index || *index < 0 || static_cast<size_t>(*index) >= strings_.size()) {
        Fail(where + " names shared string " + Quoted(raw_) + ", which the workbook lacks");
        return;
      }
      value.text = strings_[static_cast<size_t>(*index)];
    } else if (type_ == "inlineStr" || type_ == "str") {
      value.text = DecodedText(raw_);
    } else if (type_ == "b") {
      value.kind = WorkbookValue::Kind::kBoolean;
      value.text = raw_ == "1" || raw_ == "true" ? "TRUE" : "FALSE";
    } else if (type_ == "e") {
      value.kind = WorkbookValue::Kind::kError;
      value.text = raw_;
    } else if (type_ == "d") {
      value.kind = WorkbookValue::Kind::kDate;
      value.text = raw_;
    } else {
      // Numbers, the type assumed when a cell names none, and unknown types come here.
      if (raw_.empty() && !value.formula) return;
      double number = 0;
      const std::optional<std::string> shortest = ShortestNumber(raw_, number);
      if (!shortest) {
        // No text at this point means a formula saved without its result. It is kept with empty
        // text and the formula mark, so the caller can tell it from an empty cell.
        if (!raw_.empty()) {
          Fail(where + " holds " + Quoted(raw_) + " as a number, which is not one");
          return;
        }
      } else if (dateStyled_) {
        value.kind = WorkbookValue::Kind::kDate;
        value.text = DateText(number, date1904_);
        if (value.text.empty()) value.text = *shortest;
      } else {
        value.kind = WorkbookValue::Kind::kNumber;
        value.text = *shortest;
      }
    }
    if (value.text.empty() && !value.formula) return;
    // The count is shared by all sheets of the workbook through a reference, so the limit holds
    // for their sum.
    if (++cellsKept_ > limits_.cells) {
      Fail("the sheets hold more than " + std::to_string(limits_.cells) +
           " cells, far more than the tables");
      return;
    }
    out_.cells.push_back(std::move(cell_));
  }

  WorkbookSheetValues& out_;
  const std::vector<std::string>& strings_;
  const std::vector<bool>& dateStyle_;
  bool date1904_;
  const WorkbookLimits& limits_;
  size_t& cellsKept_;
  bool inData_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
  bool inInlineText_ = false;
  int phonetic_ = 0;
  int row_ = 0;
  int column_ = 0;
  std::string type_;
  bool dateStyled_ = false;
  WorkbookCellValue cell_;
  std::string raw_;
};

// A part name from a relationship target, relative to the folder of the part it came from.
std::string ResolvePart(const std::string& fromFolder, const std::string& target) {
  std::vector<std::string> names;
  auto push = [&names](const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      const std::string name = path.substr(start, end - start);
      if (name == "..") {
        if (!names.empty()) names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      start = end + 1;
    }
  };
  // A target with a leading slash counts from the package root; others count from the folder.
  // Folder "xl" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and
  // "/xl/styles.xml" gives "xl/styles.xml". A ".." above the root is ignored, and the result has
  // no leading slash, as zip names have none.
  if (!target.starts_with("/")) push(fromFolder);
  push(target);
  std::string part;
  for (const std::string& name : names) part += (part.empty() ? "" : "/") + name;
  return part;
}

std::string FolderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

// Relationships lie in a "_rels" folder beside their part: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and a part at the root gives "_rels/" and its name.
std::string RelationshipsOf(const std::string& part) {
  const std::string folder = FolderOf(part);
  return (folder.empty() ? "" : folder + "/") + "_rels/" +
         part.substr(folder.empty() ? 0 : folder.size() + 1) + ".rels";
}

}  // namespace

// Judges by the leading bytes alone, not by a file name. The second zip mark is that of an archive
// with no entries. Whatever matches neither zip nor compound file, empty input included, counts as
// text.
FileKind RecognizeFile(std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with(std::string_view("PK\x05\x06", 4))) {
    return FileKind::kZip;
  }
  if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    // An encrypted workbook is a compound file with the package in an "EncryptedPackage"
    // stream; directory entries name their streams in UTF-16.
    static const std::string kEncrypted = [] {
      std::string name;
      for (char c : std::string_view("EncryptedPackage")) {
        name.push_back(c);
        name.push_back('\0');
      }
      return name;
    }();
    return bytes.find(kEncrypted) != std::string_view::npos ? FileKind::kOleEncrypted
                                                            : FileKind::kOle;
  }
  return FileKind::kText;
}

std::string CellReference(int row, int column) {
  std::string letters;
  // Column letters have no zero, so 1 is taken off before each division: 26 gives "Z", 27 "AA" and
  // 28 "AB". This is the reverse of ParseCellReference for columns from 1 up.
  for (int c = column; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(row);
}

WorkbookValues ReadWorkbook(std::string_view bytes, const WorkbookLimits& limits) {
  WorkbookValues result;
  // Both libraries are loaded at run time and must be there before Package or a parser calls into
  // them.
  for (SharedLibrary* library : {&ZipLibrary(), &ExpatLibrary()}) {
    if (!library->Load()) {
      result.error = library->Missing("reading a workbook");
      return result;
    }
  }
  Package package(bytes, limits);
  if (!package.OpenError().empty()) {
    result.error = "not a readable zip package: " + package.OpenError();
    return result;
  }
  std::string error;
  auto fail = [&result](std::string message) {
    // Sheets already read are dropped, so a result with an error never carries part of a workbook.
    result.sheets.clear();
    result.error = std::move(message);
    return result;
  };

  // The workbook part, by the package's relationships (or where every writer puts it).
  std::string workbookName = "xl/workbook.xml";
  if (package.Has("_rels/.rels")) {
    RelationshipsPart root;
    if (!package.Parse("_rels/.rels", root, error)) return fail(error);
    const std::string target = root.TargetOf("officeDocument");
    if (!target.empty()) workbookName = ResolvePart("", target);
  }
  if (!package.Has(workbookName)) {
    if (package.Has("mimetype") && package.Has("content.xml")) {
      return fail(
          "an OpenDocument file (.ods), not an .xlsx workbook; save it as \"Excel 2007-365 "
          "(.xlsx)\" or as CSV");
    }
    return fail("a zip file without a spreadsheet workbook in it (no " + workbookName + ")");
  }
  WorkbookPart workbook;
  workbook.sheetLimit = limits.sheets;
  if (!package.Parse(workbookName, workbook, error)) return fail(error);
  RelationshipsPart relations;
  const std::string relationsName = RelationshipsOf(workbookName);
  if (!package.Parse(relationsName, relations, error)) return fail(error);
  const std::string folder = FolderOf(workbookName);

  SharedStringsPart strings(limits);
  const std::string stringsTarget = relations.TargetOf("sharedStrings");
  if (!stringsTarget.empty()) {
    const std::string name = ResolvePart(folder, stringsTarget);
    // A missing strings part is accepted here, since a workbook may do without one; a cell that
    // names a shared string then fails in EndCell.
    if (package.Has(name) && !package.Parse(name, strings, error)) return fail(error);
  }
  StylesPart styles;
  const std::string stylesTarget = relations.TargetOf("styles");
  if (!stylesTarget.empty()) {
    const std::string name = ResolvePart(folder, stylesTarget);
    if (package.Has(name) && !package.Parse(name, styles, error)) return fail(error);
  }

  size_t cellsKept = 0;
  std::set<std::string> parsed;
  for (const SheetEntry& entry : workbook.sheets) {
    const auto it = relations.byId.find(entry.relationId);
    if (it == relations.byId.end()) {
      return fail("sheet " + Quoted(entry.name) + " has no part in the workbook");
    }
    WorkbookSheetValues sheet;
    sheet.name = entry.name;
    // Chart sheets and dialog sheets hold no cells.
    if (RelationshipsPart::TypeIs(it->second, "worksheet")) {
      const std::string name = ResolvePart(folder, it->second.target);
      // Each part may serve one sheet only; otherwise a short list of sheets could have the same
      // part inflated and its cells stored again and again.
      if (!parsed.insert(name).second) {
        return fail("sheet " + Quoted(entry.name) + " shares its part with another sheet");
      }
      SheetPart part(sheet, strings.strings, styles.dateStyle, workbook.date1904, limits,
                     cellsKept);
      if (!package.Parse(name, part, error)) return fail("sheet " + entry.name + ": " + error);
    }
    result.sheets.push_back(std::move(sheet));
  }
  if (result.sheets.empty()) return fail("the workbook lists no sheets");
  return result;
}

}  // namespace sw7240
