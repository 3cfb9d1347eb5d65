// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook's libraries, opened the first time a workbook is written (libxlsxwriter) or
// read (libzip and expat).
#pragma once

#include "platform/shared_library.h"

namespace sw7240 {

SharedLibrary& XlsxWriterLibrary();
SharedLibrary& ZipLibrary();
SharedLibrary& ExpatLibrary();

}  // namespace sw7240
