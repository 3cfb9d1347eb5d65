// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own definitions of the libxlsxwriter, libzip and expat functions it calls,
// each going through a slot that its library's Load resolves (see shared_library.h). The
// declarations come from the libraries' headers, so the compiler checks every signature.
#include "platform/workbook_libraries.h"

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

// Return type, name, parameters, arguments.
#define SW7240_XLSXWRITER_FUNCTIONS(X)                                                           \
  X(lxw_workbook*, workbook_new_opt, (const char* file, lxw_workbook_options* options),          \
    (file, options))                                                                             \
  X(lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))                            \
  X(lxw_worksheet*, workbook_add_worksheet, (lxw_workbook * workbook, const char* name),         \
    (workbook, name))                                                                            \
  X(lxw_error, workbook_validate_sheet_name, (lxw_workbook * workbook, const char* name),        \
    (workbook, name))                                                                            \
  X(lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))                     \
  X(void, format_set_num_format, (lxw_format * format, const char* number), (format, number))    \
  X(void, format_set_unlocked, (lxw_format * format), (format))                                  \
  X(void, format_set_pattern, (lxw_format * format, uint8_t index), (format, index))             \
  X(void, format_set_font_color, (lxw_format * format, lxw_color_t color), (format, color))      \
  X(void, format_set_bg_color, (lxw_format * format, lxw_color_t color), (format, color))        \
  X(void, format_set_bottom, (lxw_format * format, uint8_t style), (format, style))              \
  X(void, format_set_bold, (lxw_format * format), (format))                                      \
  X(lxw_error, worksheet_write_string,                                                           \
    (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, const char* text, lxw_format* format), \
    (sheet, row, col, text, format))                                                             \
  X(lxw_error, worksheet_write_blank,                                                            \
    (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, lxw_format * format),                  \
    (sheet, row, col, format))                                                                   \
  X(lxw_error, worksheet_set_column,                                                             \
    (lxw_worksheet * sheet, lxw_col_t first, lxw_col_t last, double width, lxw_format* format),  \
    (sheet, first, last, width, format))                                                         \
  X(void, worksheet_protect,                                                                     \
    (lxw_worksheet * sheet, const char* password, lxw_protection* options),                      \
    (sheet, password, options))                                                                  \
  X(void, worksheet_freeze_panes, (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col),         \
    (sheet, row, col))                                                                           \
  X(lxw_error, worksheet_data_validation_range,                                                  \
    (lxw_worksheet * sheet, lxw_row_t firstRow, lxw_col_t firstCol, lxw_row_t lastRow,           \
     lxw_col_t lastCol, lxw_data_validation * validation),                                       \
    (sheet, firstRow, firstCol, lastRow, lastCol, validation))                                   \
  X(lxw_error, worksheet_data_validation_cell,                                                   \
    (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, lxw_data_validation * validation),     \
    (sheet, row, col, validation))                                                               \
  X(char*, lxw_strerror, (lxw_error error), (error))

// One row here gives a libzip function everything it needs: X is replaced in turn by the slot, the
// table entry and the forwarder macro, so the three cannot drift apart. Parameters and arguments
// each sit in their own parentheses, because commas inside parentheses do not split a macro
// argument. The arguments must repeat the parameter names in the same order, since the forwarder
// pastes them as its call. A new function takes one new row and no other change.
#define SW7240_ZIP_FUNCTIONS(X)                                                             \
  X(void, zip_error_init, (zip_error_t * error), (error))                                   \
  X(void, zip_error_fini, (zip_error_t * error), (error))                                   \
  X(int, zip_error_code_zip, (const zip_error_t* error), (error))                           \
  X(const char*, zip_error_strerror, (zip_error_t * error), (error))                        \
  X(zip_source_t*, zip_source_buffer_create,                                                \
    (const void* data, zip_uint64_t length, int free, zip_error_t* error),                  \
    (data, length, free, error))                                                            \
  X(void, zip_source_free, (zip_source_t * source), (source))                               \
  X(zip_t*, zip_open_from_source, (zip_source_t * source, int flags, zip_error_t* error),   \
    (source, flags, error))                                                                 \
  X(zip_error_t*, zip_get_error, (zip_t * archive), (archive))                              \
  X(void, zip_discard, (zip_t * archive), (archive))                                        \
  X(zip_int64_t, zip_name_locate, (zip_t * archive, const char* name, zip_flags_t flags),   \
    (archive, name, flags))                                                                 \
  X(void, zip_stat_init, (zip_stat_t * stat), (stat))                                       \
  X(int, zip_stat_index,                                                                    \
    (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t * stat),            \
    (archive, index, flags, stat))                                                          \
  X(zip_file_t*, zip_fopen_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags), \
    (archive, index, flags))                                                                \
  X(zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length),         \
    (file, buffer, length))                                                                 \
  X(zip_error_t*, zip_file_get_error, (zip_file_t * file), (file))                          \
  X(int, zip_fclose, (zip_file_t * file), (file))

// The rows work as for libzip. A return type of two words, such as enum XML_Status, still counts
// as one macro argument, since only a comma outside parentheses separates them.
#define SW7240_EXPAT_FUNCTIONS(X)                                                                  \
  X(XML_Parser, XML_ParserCreateNS, (const XML_Char* encoding, XML_Char separator),                \
    (encoding, separator))                                                                         \
  X(void, XML_ParserFree, (XML_Parser parser), (parser))                                           \
  X(void, XML_SetUserData, (XML_Parser parser, void* data), (parser, data))                        \
  X(void, XML_SetElementHandler,                                                                   \
    (XML_Parser parser, XML_StartElementHandler start, XML_EndElementHandler end),                 \
    (parser, start, end))                                                                          \
  X(void, XML_SetCharacterDataHandler, (XML_Parser parser, XML_CharacterDataHandler handler),      \
    (parser, handler))                                                                             \
  X(void, XML_SetStartDoctypeDeclHandler,                                                          \
    (XML_Parser parser, XML_StartDoctypeDeclHandler handler), (parser, handler))                   \
  X(void, XML_SetEntityDeclHandler, (XML_Parser parser, XML_EntityDeclHandler handler),            \
    (parser, handler))                                                                             \
  X(int, XML_SetParamEntityParsing, (XML_Parser parser, enum XML_ParamEntityParsing parsing),      \
    (parser, parsing))                                                                             \
  X(enum XML_Status, XML_Parse, (XML_Parser parser, const char* s, int length, int final),         \
    (parser, s, length, final))                                                                    \
  X(enum XML_Status, XML_StopParser, (XML_Parser parser, XML_Bool resumable), (parser, resumable)) \
  X(enum XML_Error, XML_GetErrorCode, (XML_Parser parser), (parser))                               \
  X(XML_Size, XML_GetCurrentLineNumber, (XML_Parser parser), (parser))                             \
  X(const XML_LChar*, XML_ErrorString, (enum XML_Error code), (code))

namespace sw7240 {
namespace {

// Turns a row into a function pointer member that carries the function's own name: the zip_fclose
// row becomes int(*zip_fclose) (zip_file_t * file) = nullptr; and the arguments column goes
// unused.
#define SW7240_SLOT(ret, name, params, args) ret(*name) params = nullptr;
// Turns a row into a pair of the symbol's name as text and the address of the slot to fill. The
// cast lets slots of many function types share one table type, which relies on a function pointer
// and a void* having the same representation, as on POSIX systems. The word slots is no parameter:
// it means whatever the macro of that name stands for where the table is expanded. The comma at
// the end separates a row from the next and from the closing null pair.
#define SW7240_ENTRY(ret, name, params, args) {#name, reinterpret_cast<void**>(&slots.name)},

// Being struct members, the slots can bear the same names as the global functions that forward to
// them. They start out null, so none may be called before the library has been resolved.
struct XlsxWriterSlots {
  SW7240_XLSXWRITER_FUNCTIONS(SW7240_SLOT)
} xlsxWriterSlots;
struct ZipSlots {
  SW7240_ZIP_FUNCTIONS(SW7240_SLOT)
} zipSlots;
struct ExpatSlots {
  SW7240_EXPAT_FUNCTIONS(SW7240_SLOT)
} expatSlots;

// The rows call X with four fixed arguments, which leaves no place to say which library is meant,
// so this short-lived macro names the struct instead. It has to be undefined before the next
// definition, because redefining a macro with a different body is an error.
#define slots xlsxWriterSlots
// The null pair closes the list, as the constructor call below passes no count. Only addresses of
// slots are stored here, so the table never needs changing when the slots are filled.
const LibraryFunction kXlsxWriter[] = {SW7240_XLSXWRITER_FUNCTIONS(SW7240_ENTRY){nullptr, nullptr}};
#undef slots
#define slots zipSlots
// The zip_fread row, for example, becomes {"zip_fread",
// reinterpret_cast<void**>(&zipSlots.zip_fread)}.
const LibraryFunction kZip[] = {SW7240_ZIP_FUNCTIONS(SW7240_ENTRY){nullptr, nullptr}};
#undef slots
#define slots expatSlots
const LibraryFunction kExpat[] = {SW7240_EXPAT_FUNCTIONS(SW7240_ENTRY){nullptr, nullptr}};
#undef slots

// One object for each library, so that needing one does not bring in the others: writing a
// workbook through libxlsxwriter's forwarders requires neither libzip nor expat. They stand below
// the tables whose rows they are given.
SharedLibrary xlsxWriter(SW7240_XLSXWRITER_SONAME, SW7240_XLSXWRITER_PACKAGE, kXlsxWriter);
SharedLibrary zip(SW7240_ZIP_SONAME, SW7240_ZIP_PACKAGE, kZip);
SharedLibrary expat(SW7240_EXPAT_SONAME, SW7240_EXPAT_PACKAGE, kExpat);

}  // namespace

// The object itself is local to this file. Callers get a reference to the same one the forwarders
// use, so both see one state and one set of slots.
SharedLibrary& XlsxWriterLibrary() { return xlsxWriter; }
SharedLibrary& ZipLibrary() { return zip; }
SharedLibrary& ExpatLibrary() { return expat; }

}  // namespace sw7240

// Defines the function under the library's own name with C linkage, so calls written against the
// library's header land here. Require must come first on every call, because the slot is null
// until then and calling through it would be undefined. Returning the call's result also suits the
// void functions, since C++ allows returning a void expression, so one macro serves all rows. The
// qualified names reach into the unnamed namespace, which works only within this file.
#define SW7240_XLSXWRITER_FORWARD(ret, name, params, args) \
  extern "C" ret name params {                             \
    sw7240::xlsxWriter.Require();                          \
    return sw7240::xlsxWriterSlots.name args;              \
  }
#define SW7240_ZIP_FORWARD(ret, name, params, args) \
  extern "C" ret name params {                      \
    sw7240::zip.Require();                          \
    return sw7240::zipSlots.name args;              \
  }
// XMLCALL repeats the calling convention that expat.h puts on its declarations, so that
// declaration and definition agree.
#define SW7240_EXPAT_FORWARD(ret, name, params, args) \
  extern "C" ret XMLCALL name params {                \
    sw7240::expat.Require();                          \
    return sw7240::expatSlots.name args;              \
  }
// Expanded outside the namespace, next to the headers' global declarations. A library function
// without a row in its table gets no definition here. No semicolons follow, as each row ends with
// a function body.
SW7240_XLSXWRITER_FUNCTIONS(SW7240_XLSXWRITER_FORWARD)
SW7240_ZIP_FUNCTIONS(SW7240_ZIP_FORWARD)
SW7240_EXPAT_FUNCTIONS(SW7240_EXPAT_FORWARD)
