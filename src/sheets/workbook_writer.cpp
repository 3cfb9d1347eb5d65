// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/workbook_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>

#include "platform/scratch_folder.h"
#include "platform/workbook_libraries.h"

namespace sw7240 {

namespace {

// Turns tables held in memory into the bytes of an .xlsx file, by way of a file in a scratch
// folder. WriteWorkbook loads the library, opens a workbook, adds one set of formats for all
// sheets and hands each table to WriteSheet, which writes headings, cells, validations, widths and
// protection. The first sheet that fails ends the loop, but the workbook is still closed, because
// closing both writes the file and frees the memory. Only after a good close are the bytes read
// back.
constexpr lxw_color_t kGreyFill = 0xD9D9D9;
constexpr lxw_color_t kGreyText = 0x808080;

// Characters of a UTF-8 text (column widths count characters, not bytes).
size_t CharacterCount(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so leaving them out counts characters: "é" is
  // the two bytes C3 A9, and only C3 counts.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The workbook owns these formats. They stay valid until workbook_close, and nothing here frees
// them.
struct Formats {
  lxw_format* heading;
  lxw_format* label;
  lxw_format* value;
  lxw_format* notApplicable;
};

Formats AddFormats(lxw_workbook* workbook) {
  Formats f{};
  f.heading = workbook_add_format(workbook);
  format_set_bold(f.heading);
  format_set_bottom(f.heading, LXW_BORDER_THIN);
  f.label = workbook_add_format(workbook);
  format_set_num_format(f.label, "@");
  f.value = workbook_add_format(workbook);
  format_set_num_format(f.value, "@");
  // Cells are locked by default, and the lock takes effect once the sheet is protected. This is
  // the one format that stays open for typing.
  format_set_unlocked(f.value);
  f.notApplicable = workbook_add_format(workbook);
  format_set_num_format(f.notApplicable, "@");
  format_set_pattern(f.notApplicable, LXW_PATTERN_SOLID);
  format_set_bg_color(f.notApplicable, kGreyFill);
  format_set_font_color(f.notApplicable, kGreyText);
  return f;
}

// Compares just what AddValidation puts into a validation, so cells with different texts can still
// share one.
bool SameValidation(const WorkbookCell& a, const WorkbookCell& b) {
  return a.choices == b.choices && a.rule == b.rule && a.ruleTitle == b.ruleTitle;
}

// Locked cells cannot be typed into, so they get neither a drop-down nor a message.
bool NeedsValidation(const WorkbookCell& cell) {
  return cell.editable && cell.applies && (!cell.choices.empty() || !cell.rule.empty());
}

// One validation over rows first..last of a column, all of them cells like `cell`.
lxw_error AddValidation(lxw_worksheet* sheet, const WorkbookCell& cell, lxw_row_t first,
                        lxw_row_t last, lxw_col_t column) {
  // The structure holds raw pointers into `list`, `choiceText` and the cell, so all three must
  // stay alive and unchanged until the library call at the end.
  lxw_data_validation validation{};
  std::vector<char*> list;
  std::string choiceText;
  if (!cell.choices.empty()) {
    validation.validate = LXW_VALIDATION_TYPE_LIST;
    bool blankAllowed = false;
    for (const std::string& choice : cell.choices) {
      // A blank choice is not listed but sets ignore_blank. The choices "", "A" and "B" give a
      // list of A and B and the message "Choose A, B, or leave the cell empty."
      if (choice.empty()) {
        blankAllowed = true;
        continue;
      }
      list.push_back(const_cast<char*>(choice.c_str()));
      choiceText += (choiceText.empty() ? "" : ", ") + choice;
    }
    // The library finds the end of the list by this null pointer.
    list.push_back(nullptr);
    validation.value_list = list.data();
    validation.ignore_blank = blankAllowed ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
    validation.error_title = const_cast<char*>("Not one of the choices");
    choiceText = "Choose " + choiceText + (blankAllowed ? ", or leave the cell empty." : ".");
    validation.error_message = choiceText.data();
  } else {
    // This type accepts whatever is typed; the validation is there just to carry the input
    // message.
    validation.validate = LXW_VALIDATION_TYPE_ANY;
  }
  if (!cell.rule.empty()) {
    validation.input_title = const_cast<char*>(cell.ruleTitle.c_str());
    validation.input_message = const_cast<char*>(cell.rule.c_str());
  }
  if (first == last) return worksheet_data_validation_cell(sheet, first, column, &validation);
  return worksheet_data_validation_range(sheet, first, column, last, column, &validation);
}

lxw_error WriteSheet(lxw_workbook* workbook, const Formats& formats, const WorkbookSheet& data) {
  // Checked first to get the exact reason for a bad name, as adding the sheet would report it only
  // as a null pointer.
  const lxw_error nameFault = workbook_validate_sheet_name(workbook, data.name.c_str());
  if (nameFault != LXW_NO_ERROR) return nameFault;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, data.name.c_str());
  if (sheet == nullptr) return LXW_ERROR_MEMORY_MALLOC_FAILED;
  // A column starts at one character and gains two at the end, so one with no text at all is 3
  // wide.
  std::vector<size_t> widths(data.headings.size(), 1);
  lxw_error status = LXW_NO_ERROR;
  // Keeps the first error and goes on writing, so a later success cannot hide it.
  auto keep = [&status](lxw_error e) {
    if (status == LXW_NO_ERROR) status = e;
  };
  for (size_t c = 0; c < data.headings.size(); ++c) {
    const auto column = static_cast<lxw_col_t>(c);
    keep(worksheet_write_string(sheet, 0, column, data.headings[c].c_str(), formats.heading));
    widths[c] = std::max(widths[c], CharacterCount(data.headings[c]));
  }
  for (size_t r = 0; r < data.rows.size(); ++r) {
    const auto row = static_cast<lxw_row_t>(r + 1);
    // Cells beyond the headings are dropped, which also keeps widths[c] in range. A short row
    // leaves its remaining cells unwritten.
    for (size_t c = 0; c < data.rows[r].size() && c < data.headings.size(); ++c) {
      const WorkbookCell& cell = data.rows[r][c];
      // `applies` wins over `editable`: an editable cell that does not apply is still grey and
      // locked.
      lxw_format* format = !cell.applies   ? formats.notApplicable
                           : cell.editable ? formats.value
                                           : formats.label;
      const auto column = static_cast<lxw_col_t>(c);
      // An empty text makes a blank cell that keeps its format (text, unlocked).
      keep(cell.text.empty()
               ? worksheet_write_blank(sheet, row, column, format)
               : worksheet_write_string(sheet, row, column, cell.text.c_str(), format));
      widths[c] = std::max(widths[c], CharacterCount(cell.text));
    }
  }
  // Validations over runs of equal cells down a column: one element each, not one a cell.
  for (size_t c = 0; c < data.headings.size(); ++c) {
    for (size_t r = 0; r < data.rows.size();) {
      if (c >= data.rows[r].size() || !NeedsValidation(data.rows[r][c])) {
        ++r;
        continue;
      }
      const WorkbookCell& cell = data.rows[r][c];
      size_t end = r + 1;
      while (end < data.rows.size() && c < data.rows[end].size() &&
             NeedsValidation(data.rows[end][c]) && SameValidation(data.rows[end][c], cell)) {
        ++end;
      }
      // Sheet rows lie one below the data rows because of the heading, so the exclusive `end` is
      // already the last sheet row. Data rows 2 to 4 give end = 5 and sheet rows 3 to 5.
      keep(AddValidation(sheet, cell, static_cast<lxw_row_t>(r + 1), static_cast<lxw_row_t>(end),
                         static_cast<lxw_col_t>(c)));
      r = end;
    }
  }
  for (size_t c = 0; c < widths.size(); ++c) {
    const auto column = static_cast<lxw_col_t>(c);
    // No column format is given, so cells below the table keep the default lock.
    keep(worksheet_set_column(sheet, column, column, static_cast<double>(widths[c] + 2), nullptr));
  }
  worksheet_freeze_panes(sheet, 1, static_cast<lxw_col_t>(data.frozenColumns));
  // No password: the protection only keeps labels and grey cells from being typed over.
  lxw_protection protection{};
  protection.format_columns = 1;  // (these flags allow: columns and rows may still be resized)
  protection.format_rows = 1;
  worksheet_protect(sheet, nullptr, &protection);
  return status;
}

}  // namespace

bool WriteWorkbook(const std::vector<WorkbookSheet>& sheets, std::string& bytes,
                   std::string& error) {
  if (!XlsxWriterLibrary().Load()) {
    error = XlsxWriterLibrary().Missing("writing a workbook");
    return false;
  }
  // libxlsxwriter writes to a named file: a private folder holds it (and the library's own
  // scratch files) until its bytes are read back.
  ScratchFolder scratch("workbook");
  if (!scratch.Made()) {
    error =
        "cannot make a scratch folder for the workbook: " + std::string(strerror(scratch.Error()));
    return false;
  }
  const std::string file = scratch.FilePath("tables.xlsx");
  lxw_workbook_options options{};
  options.tmpdir = const_cast<char*>(scratch.Path().c_str());
  lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
  if (workbook == nullptr) {
    error = "libxlsxwriter could not start a workbook";
    return false;
  }
  const Formats formats = AddFormats(workbook);
  lxw_error status = LXW_NO_ERROR;
  for (const WorkbookSheet& sheet : sheets) {
    status = WriteSheet(workbook, formats, sheet);
    if (status != LXW_NO_ERROR) {
      error = "sheet " + sheet.name + ": " + lxw_strerror(status);
      break;
    }
  }
  // Runs even after a failed sheet, to free the workbook. The sheet's own error is then the one
  // reported, ahead of any error from closing.
  const lxw_error closed = workbook_close(workbook);  // also frees the workbook
  if (status != LXW_NO_ERROR) return false;
  if (closed != LXW_NO_ERROR) {
    error = std::string("libxlsxwriter: ") + lxw_strerror(closed);
    return false;
  }
  if (const int read = scratch.ReadFile("tables.xlsx", bytes); read != 0) {
    error = "cannot read the workbook back from " + file + ": " + strerror(read);
    return false;
  }
  return true;
}

}  // namespace sw7240
