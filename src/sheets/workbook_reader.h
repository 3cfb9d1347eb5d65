// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the cell values of a spreadsheet workbook (.xlsx, Office Open XML) with libzip and
// expat, as LibreOffice, gnumeric, openpyxl and Excel save it.
//
// How it works: the package's relationships lead from the workbook part to its sheets, the
// shared strings and the styles; each part is inflated in pieces straight into expat, so
// memory grows with the cells kept, not with the file. Text cells (shared or inline strings)
// come back as their text, numbers in their shortest decimal spelling (156.025), numbers
// formatted as dates or times as a date or time of day ("18:30:00"), and formulas, errors
// and merged ranges are reported so that the caller can refuse them by name.
//
// Hostile files end with a message, never unbounded work: every part and the whole package
// have a ceiling on the bytes inflated, a part that inflates far beyond its packed size is
// refused as a zip bomb, the number of cells kept has a ceiling, and XML with a DOCTYPE
// (entity declarations and the "billion laughs" with them) is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sw7240 {

// What a file is, by its first bytes.
enum class FileKind {
  kText,         // anything else: taken for CSV
  kZip,          // a zip package: an .xlsx workbook, or an OpenDocument (.ods) or other package
  kOle,          // a compound (OLE) file: an old .xls workbook
  kOleEncrypted  // an OLE file holding an encrypted package: a workbook saved with a password
};
FileKind RecognizeFile(std::string_view bytes);

struct WorkbookValue {
  enum class Kind { kText, kNumber, kBoolean, kError, kDate };
  Kind kind = Kind::kText;
  // kText: the text; kNumber: shortest decimal ("156.025"); kBoolean: TRUE or FALSE; kError:
  // the error ("#N/A"); kDate: "2024-01-05", "18:30:00" or "2024-01-05 18:30:00".
  std::string text;
  bool formula = false;  // the cell holds a formula (text is its last result)
};

struct WorkbookCellValue {
  int row = 1;  // from 1
  int column = 1;
  WorkbookValue value;
};

struct WorkbookSheetValues {
  std::string name;
  std::vector<WorkbookCellValue> cells;   // the cells with a value or a formula, in sheet order
  std::vector<std::string> mergedRanges;  // "A1:B2"
};

struct WorkbookLimits {
  size_t partBytes = 32u << 20;    // inflated bytes of one part
  size_t totalBytes = 128u << 20;  // inflated bytes of every part read
  size_t inflationRatio = 200;     // inflated / packed, for parts above 1 MiB
  size_t cells = 200000;           // cells kept, over every sheet
  size_t sharedStrings = 200000;
  size_t textBytes = 32767;  // characters of one cell's text (Excel's own limit)
  size_t sheets = 256;
};

struct WorkbookValues {
  std::vector<WorkbookSheetValues> sheets;  // in the workbook's order
  std::string error;                        // empty when the workbook was read
};

WorkbookValues ReadWorkbook(std::string_view bytes, const WorkbookLimits& limits = {});

// "B5" for row 5, column 2.
std::string CellReference(int row, int column);

}  // namespace sw7240
