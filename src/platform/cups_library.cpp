// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own definitions of the libcups functions it calls: each one goes through a
// slot that CupsLibrary resolves when the library is opened. The declarations come from the
// libcups headers, so the compiler checks every signature here against them.
#include "platform/cups_library.h"

#ifdef SW7240_HAVE_CUPS
#include <cups/cups.h>
#include <cups/pwg.h>

// Return type, name, parameters, arguments.
#define SW7240_CUPS_FUNCTIONS(X)                                                                   \
  X(const char*, cupsServer, (void), ())                                                           \
  X(int, ippPort, (void), ())                                                                      \
  X(http_encryption_t, cupsEncryption, (void), ())                                                 \
  X(const char*, cupsUser, (void), ())                                                             \
  X(void, cupsSetPasswordCB2, (cups_password_cb2_t cb, void* data), (cb, data))                    \
  X(int, cupsDoAuthentication, (http_t * http, const char* method, const char* resource),          \
    (http, method, resource))                                                                      \
  X(http_addrlist_t*, httpAddrGetList, (const char* host, int family, const char* service),        \
    (host, family, service))                                                                       \
  X(void, httpAddrFreeList, (http_addrlist_t * list), (list))                                      \
  X(int, httpAddrLength, (const http_addr_t* addr), (addr))                                        \
  X(int, httpAddrFamily, (http_addr_t * addr), (addr))                                             \
  X(http_t*, httpConnect2,                                                                         \
    (const char* host, int port, http_addrlist_t* list, int family, http_encryption_t encryption,  \
     int blocking, int msec, int* cancel),                                                         \
    (host, port, list, family, encryption, blocking, msec, cancel))                                \
  X(void, httpClose, (http_t * http), (http))                                                      \
  X(void, httpSetTimeout, (http_t * http, double timeout, http_timeout_cb_t cb, void* data),       \
    (http, timeout, cb, data))                                                                     \
  X(int, httpGetFd, (http_t * http), (http))                                                       \
  X(void, httpClearFields, (http_t * http), (http))                                                \
  X(void, httpSetField, (http_t * http, http_field_t field, const char* value),                    \
    (http, field, value))                                                                          \
  X(const char*, httpGetField, (http_t * http, http_field_t field), (http, field))                 \
  X(void, httpSetLength, (http_t * http, size_t length), (http, length))                           \
  X(int, httpPost, (http_t * http, const char* uri), (http, uri))                                  \
  X(ssize_t, httpWrite2, (http_t * http, const char* buffer, size_t length),                       \
    (http, buffer, length))                                                                        \
  X(int, httpFlushWrite, (http_t * http), (http))                                                  \
  X(http_status_t, httpUpdate, (http_t * http), (http))                                            \
  X(ssize_t, httpRead2, (http_t * http, char* buffer, size_t length), (http, buffer, length))      \
  X(size_t, httpGetRemaining, (http_t * http), (http))                                             \
  X(char*, httpGetAuthString, (http_t * http), (http))                                             \
  X(void, httpSetAuthString, (http_t * http, const char* scheme, const char* data),                \
    (http, scheme, data))                                                                          \
  X(ipp_t*, ippNew, (void), ())                                                                    \
  X(ipp_t*, ippNewRequest, (ipp_op_t op), (op))                                                    \
  X(void, ippDelete, (ipp_t * ipp), (ipp))                                                         \
  X(ipp_attribute_t*, ippAddString,                                                                \
    (ipp_t * ipp, ipp_tag_t group, ipp_tag_t tag, const char* name, const char* language,          \
     const char* value),                                                                           \
    (ipp, group, tag, name, language, value))                                                      \
  X(ipp_attribute_t*, ippAddStrings,                                                               \
    (ipp_t * ipp, ipp_tag_t group, ipp_tag_t tag, const char* name, int count,                     \
     const char* language, const char* const* values),                                             \
    (ipp, group, tag, name, count, language, values))                                              \
  X(ipp_attribute_t*, ippAddInteger,                                                               \
    (ipp_t * ipp, ipp_tag_t group, ipp_tag_t tag, const char* name, int value),                    \
    (ipp, group, tag, name, value))                                                                \
  X(ipp_attribute_t*, ippAddBoolean, (ipp_t * ipp, ipp_tag_t group, const char* name, char value), \
    (ipp, group, name, value))                                                                     \
  X(ipp_state_t, ippWriteIO, (void* dst, ipp_iocb_t cb, int blocking, ipp_t* parent, ipp_t* ipp),  \
    (dst, cb, blocking, parent, ipp))                                                              \
  X(ipp_state_t, ippReadIO, (void* src, ipp_iocb_t cb, int blocking, ipp_t* parent, ipp_t* ipp),   \
    (src, cb, blocking, parent, ipp))                                                              \
  X(ipp_attribute_t*, ippFindAttribute, (ipp_t * ipp, const char* name, ipp_tag_t tag),            \
    (ipp, name, tag))                                                                              \
  X(ipp_attribute_t*, ippFirstAttribute, (ipp_t * ipp), (ipp))                                     \
  X(ipp_attribute_t*, ippNextAttribute, (ipp_t * ipp), (ipp))                                      \
  X(const char*, ippGetName, (ipp_attribute_t * attr), (attr))                                     \
  X(int, ippGetCount, (ipp_attribute_t * attr), (attr))                                            \
  X(const char*, ippGetString, (ipp_attribute_t * attr, int element, const char** language),       \
    (attr, element, language))                                                                     \
  X(int, ippGetInteger, (ipp_attribute_t * attr, int element), (attr, element))                    \
  X(int, ippGetBoolean, (ipp_attribute_t * attr, int element), (attr, element))                    \
  X(ipp_t*, ippGetCollection, (ipp_attribute_t * attr, int element), (attr, element))              \
  X(ipp_status_t, ippGetStatusCode, (ipp_t * ipp), (ipp))                                          \
  X(int, cupsParseOptions, (const char* arg, int count, cups_option_t** options),                  \
    (arg, count, options))                                                                         \
  X(int, cupsAddOption, (const char* name, const char* value, int count, cups_option_t** options), \
    (name, value, count, options))                                                                 \
  X(const char*, cupsGetOption, (const char* name, int count, cups_option_t* options),             \
    (name, count, options))                                                                        \
  X(void, cupsFreeOptions, (int count, cups_option_t* options), (count, options))                  \
  X(void, cupsEncodeOptions2, (ipp_t * ipp, int count, cups_option_t* options, ipp_tag_t group),   \
    (ipp, count, options, group))                                                                  \
  X(pwg_media_t*, pwgMediaForPWG, (const char* name), (name))                                      \
  X(pwg_media_t*, pwgMediaForLegacy, (const char* name), (name))                                   \
  X(pwg_media_t*, pwgMediaForPPD, (const char* name), (name))

namespace sw7240 {
namespace {

// Turns the one function list above into three things: a pointer for each function, a table
// pairing its name with that pointer's address, and a C function of the same name that calls
// through the pointer. The table goes to the SharedLibrary object, which is how the library's
// addresses reach the slots. A caller uses the ordinary libcups names; each call passes through
// Require and then its slot. A function added to the list gets its slot, table entry and forwarder
// together, so none of the three is edited by hand.
struct Slots {
// The parameter list arrives with its own parentheses, which keep its commas from splitting the
// macro's arguments. So the entry for ippPort becomes int(*ippPort)(void) = nullptr; and each slot
// has the exact type of its function, which lets the compiler check the call made through it. The
// null value is in place before any constructor of the program runs.
#define SW7240_SLOT(ret, name, params, args) ret(*name) params = nullptr;
  SW7240_CUPS_FUNCTIONS(SW7240_SLOT)
#undef SW7240_SLOT
} slots;

// #name makes the string to look up and &slots.name the place for the address, so the two cannot
// drift apart. The cast gives slots of different function types one common type for the table; it
// relies on function and data pointers having the same size and form, as POSIX dlsym does. The
// comma at the end is part of the macro because the list puts nothing between its entries.
#define SW7240_ENTRY(ret, name, params, args) {#name, reinterpret_cast<void**>(&slots.name)},
// The pair of null pointers closes the table and must stay last, after the list's final comma. The
// order of the other entries does not matter to the forwarders, which reach their slots by member
// name.
const LibraryFunction kFunctions[] = {SW7240_CUPS_FUNCTIONS(SW7240_ENTRY){nullptr, nullptr}};
#undef SW7240_ENTRY

// Defined after the table because objects in one source file are initialised from top to bottom,
// and the constructor is handed kFunctions. Across source files that order is not fixed, so a
// libcups call from another file's static initialiser could come before this object is
// constructed; such calls belong after main has started.
SharedLibrary library(SW7240_CUPS_SONAME, SW7240_CUPS_PACKAGE, kFunctions);

}  // namespace

// The object is static, so the caller borrows it and must not delete it. The pointer is never null
// in this branch but is null in the one at the end, so code shared by both builds has to test it.
SharedLibrary* CupsLibrary() { return &library; }

}  // namespace sw7240

// These functions stand outside the namespace and have C linkage, so they define the very symbols
// that the libcups headers declare. Require comes before the slot is used, since the slots start
// out null. The argument list keeps its parentheses and so completes the call: for ippDelete the
// last statement is return sw7240::slots.ippDelete (ipp); and C++ allows that return even though
// the function gives back void, so one macro serves all the return types.
#define SW7240_FORWARD(ret, name, params, args) \
  extern "C" ret name params {                  \
    sw7240::library.Require();                  \
    return sw7240::slots.name args;             \
  }
// The compiler checks types here but not the order of the arguments: in httpSetAuthString, scheme
// and data are both const char*, and swapping them in the list would go unnoticed. A function with
// a variable number of arguments cannot be added, as its extra arguments have no names to pass on.
SW7240_CUPS_FUNCTIONS(SW7240_FORWARD)
#undef SW7240_FORWARD

#else

namespace sw7240 {
// Without SW7240_HAVE_CUPS there are no headers, slots or forwarders, and null tells the caller
// that there is no library to open. Code that calls libcups functions has to depend on the same
// macro.
SharedLibrary* CupsLibrary() { return nullptr; }
}  // namespace sw7240

#endif
