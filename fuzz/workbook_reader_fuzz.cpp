// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a workbook: the reader must neither crash nor loop nor keep more than its
// ceilings allow. The first byte chooses how the rest is taken: even, as the file itself (zip
// framing, deflate and CRCs under attack); odd, as the parts of a workbook separated by NUL
// bytes and packed without compression, so that mutations reach the XML of every part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sheets/workbook_reader.h"
#include "sheets/zip_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes;
  if ((data[0] & 1) == 0) {
    bytes = rest;
  } else {
    static const char* const kNames[] = {"_rels/.rels",
                                         "xl/workbook.xml",
                                         "xl/_rels/workbook.xml.rels",
                                         "xl/sharedStrings.xml",
                                         "xl/styles.xml",
                                         "xl/worksheets/sheet1.xml",
                                         "xl/worksheets/sheet2.xml"};
    std::vector<sw7240::test::ZipPart> parts;
    size_t start = 0;
    for (const char* name : kNames) {
      if (start > rest.size()) break;
      size_t end = rest.find('\0', start);
      if (end == std::string_view::npos) end = rest.size();
      parts.emplace_back(name, std::string(rest.substr(start, end - start)), true);
      start = end + 1;
    }
    bytes = sw7240::test::ZipOf(parts);
  }
  sw7240::WorkbookLimits limits;
  limits.partBytes = 1u << 20;
  limits.totalBytes = 4u << 20;
  limits.cells = 5000;
  const sw7240::WorkbookValues read = sw7240::ReadWorkbook(bytes, limits);
  if (!read.error.empty() && !read.sheets.empty()) std::abort();
  size_t cells = 0;
  for (const sw7240::WorkbookSheetValues& sheet : read.sheets) {
    for (const sw7240::WorkbookCellValue& cell : sheet.cells) {
      if (cell.row < 1 || cell.row > 1048576 || cell.column < 1 || cell.column > 16384) {
        std::abort();
      }
      if (cell.value.text.size() > 4 * limits.textBytes + 8) std::abort();
      ++cells;
    }
  }
  if (cells > limits.cells) std::abort();
  return 0;
}
